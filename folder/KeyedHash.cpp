/*
 * Computes the keyed 64-bit hash incrementally. add packs bytes into 64-bit blocks, lowest byte
 * first, and compress mixes each into the four-word state with two rounds, while a block not yet
 * whole waits in tail_. value finishes on a copy, so bytes may still be added after a value is
 * asked for.
 */
#include "folder/KeyedHash.h"

#include <random>

#include <sys/random.h>

namespace {

// Every call here passes a b between 1 and 63; a b of 0 would shift by 64.
constexpr std::uint64_t rotl(std::uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

void round(std::uint64_t v[4])
{
    v[0] += v[1];
    v[1] = rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = rotl(v[0], 32);
    v[2] += v[3];
    v[3] = rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = rotl(v[2], 32);
}

} // namespace

KeyedHash::KeyedHash(Key key)
    : v_{key[0] ^ 0x736f6d6570736575ull, key[1] ^ 0x646f72616e646f6dull,
         key[0] ^ 0x6c7967656e657261ull, key[1] ^ 0x7465646279746573ull}
{}

KeyedHash::Key KeyedHash::freshKey()
{
    Key key{};
    // Anything short of all 16 bytes from getrandom falls back to random_device, each half built
    // from two of its draws.
    if (::getrandom(key.data(), sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
        std::random_device device;
        for (std::uint64_t &half : key)
            half = (std::uint64_t(device()) << 32) ^ device();
    }
    return key;
}

void KeyedHash::compress(std::uint64_t block)
{
    v_[3] ^= block;
    round(v_);
    round(v_);
    v_[0] ^= block;
}

void KeyedHash::add(std::string_view bytes)
{
    // Example: adding 3 bytes, then 6, leaves 3 in tail_; the second call fills 5 more, compresses
    // that block, and leaves 1 in tail_.
    length_ += bytes.size();
    std::size_t at = 0;
    // The block begun before, filled first.
    while (tailBytes_ != 0 && at < bytes.size()) {
        tail_ |= std::uint64_t(static_cast<unsigned char>(bytes[at++])) << (8 * tailBytes_);
        if (++tailBytes_ == 8) {
            compress(tail_);
            tail_ = 0;
            tailBytes_ = 0;
        }
    }
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t block = 0;
        for (int i = 7; i >= 0; --i)
            block = (block << 8) | static_cast<unsigned char>(bytes[at + static_cast<unsigned>(i)]);
        compress(block);
    }
    for (; at < bytes.size(); ++at)
        tail_ |= std::uint64_t(static_cast<unsigned char>(bytes[at])) << (8 * tailBytes_++);
}

void KeyedHash::addZeros(std::uint64_t count)
{
    // A count of 0 adds nothing; larger counts go in pieces of at most 4096.
    static const char zeros[4096] = {};
    while (count > 0) {
        const std::uint64_t n = count < sizeof zeros ? count : sizeof zeros;
        add(std::string_view(zeros, n));
        count -= n;
    }
}

std::uint64_t KeyedHash::value() const
{
    KeyedHash last = *this;
    // Only the low byte of length_ survives the shift: 11 bytes give 11 in the top byte, with the
    // 3 tail bytes below.
    const std::uint64_t block = (length_ << 56) | tail_;
    last.compress(block);
    last.v_[2] ^= 0xff;
    for (int i = 0; i < 4; ++i)
        round(last.v_);
    return last.v_[0] ^ last.v_[1] ^ last.v_[2] ^ last.v_[3];
}
