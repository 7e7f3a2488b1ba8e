#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// SipHash-2-4: a 64-bit hash of a file's bytes under a secret key. With a key chosen after
// the bytes were, nobody can make other bytes give the same value, so a value recorded for
// a file the editor made tells that file from any other, also where a file system gives no
// lasting identity (a network folder numbers its files anew at each mount).
class KeyedHash
{
public:
    using Key = std::array<std::uint64_t, 2>;

    explicit KeyedHash(Key key);
    // A key from the system's random source.
    static Key freshKey();

    void add(std::string_view bytes);
    // count zero bytes: a hole in a sparse file.
    void addZeros(std::uint64_t count);
    // The hash of all bytes added so far.
    std::uint64_t value() const;

private:
    void compress(std::uint64_t block);

    std::uint64_t v_[4];
    std::uint64_t tail_ = 0; // bytes not yet a whole block, the first lowest
    unsigned tailBytes_ = 0;
    std::uint64_t length_ = 0;
};

// A copy's bytes, as they go by.
class CopyHash
{
public:
    CopyHash() : key_(KeyedHash::freshKey()), hash_(key_) {}
    void add(std::string_view bytes)
    {
        hash_.add(bytes);
        size_ += bytes.size();
    }
    void addZeros(std::uint64_t count)
    {
        hash_.addZeros(count);
        size_ += count;
    }
    const KeyedHash::Key &key() const { return key_; }
    std::uint64_t value() const { return hash_.value(); }
    std::uint64_t size() const { return size_; }

private:
    KeyedHash::Key key_;
    KeyedHash hash_;
    std::uint64_t size_ = 0;
};
