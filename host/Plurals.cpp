/*
 * Installs the bundled English translation once, so counted texts get their English plural forms.
 */
#include "host/Plurals.h"

#include <QCoreApplication>
#include <QTranslator>

namespace host {

void installPluralForms()
{
    static QTranslator english;
    if (english.isEmpty() && english.load(QStringLiteral(":/texts/texts_en.qm")))
        QCoreApplication::installTranslator(&english);
}

} // namespace host
