/*
 * Converts between byte strings and QString one byte per character, through a table built on first
 * use from the system code page on Windows, or Windows-1252 elsewhere. fromFileText maps every
 * byte; toFileText and canEncode look characters up in the reverse hash, so only characters that a
 * single byte decodes to are accepted.
 */
#include "host/CodePage.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
#include <stdexcept>

namespace host {

namespace {

// The 256 bytes and their characters, both ways, built once from the toolkit's decoder.
struct CodePage
{
    std::array<QChar, 256> toChar{};
    QHash<char16_t, char> toByte;

    CodePage()
    {
#ifdef Q_OS_WIN
        QStringDecoder decoder(QStringDecoder::System);
#else
        QStringDecoder decoder("windows-1252");
#endif
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            // Each byte is decoded alone; resetState keeps a byte held as part of a sequence from
            // reaching the next one.
            const QString c = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1))
                                                : QString(QChar(b)); // Latin-1 at worst
            decoder.resetState();
            toChar[static_cast<std::size_t>(b)] =
                c.isEmpty() ? QChar(QChar::ReplacementCharacter) : c.front();
            toByte.insert(toChar[static_cast<std::size_t>(b)].unicode(), byte);
        }
    }
};

const CodePage &codePage()
{
    static const CodePage table;
    return table;
}

} // namespace

QString fromFileText(const std::string &bytes)
{
    const CodePage &page = codePage();
    // One QChar per byte, so every index is written below.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[static_cast<qsizetype>(i)] = page.toChar[static_cast<unsigned char>(bytes[i])];
    return text;
}

std::string toFileText(const QString &text)
{
    const CodePage &page = codePage();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // Each UTF-16 unit is looked up on its own.
    for (const QChar c : text) {
        const auto it = page.toByte.constFind(c.unicode());
        if (it == page.toByte.cend())
            throw std::invalid_argument("the character \"" + QString(c).toStdString() +
                                        "\" cannot be stored in the game's files");
        bytes += *it;
    }
    return bytes;
}

bool canEncode(QChar c)
{
    // The same lookup toFileText makes, so a character passing here never makes it throw.
    return codePage().toByte.contains(c.unicode());
}

} // namespace host
