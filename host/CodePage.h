#pragma once

#include <QString>

#include <string>

// The roster keeps texts as the file's bytes, in the Windows ANSI code page (Windows-1252
// where the host has none); only the text boxes see them as characters.
namespace host {

QString fromFileText(const std::string &bytes);
// Throws std::invalid_argument for a character the code page cannot hold: it is never
// silently replaced.
std::string toFileText(const QString &text);
bool canEncode(QChar c);

} // namespace host
