// The user's language: Qt's catalogues and the program's, behind Texts::Tr.
#pragma once

#include <QLocale>

/// Loads the catalogues of locale's language in place of those loaded
/// before: Qt's own (qtbase_*.qm, from the folder where Qt reports its
/// translations), for its buttons and file dialogs, and the program's, which
/// the resource module names; and puts AfxTranslate behind Texts::Tr.
/// Returns false when the program has no catalogue for that language, as
/// for English, which its texts are written in.
bool AfxLoadTranslations(const QLocale& locale);

/// The framework's translator behind Texts::Tr: text in the language loaded,
/// as UTF-8 that stays valid while the program runs; text itself when the
/// catalogue has no translation of it.
const char* AfxTranslate(const char* text);
