// The program's own texts in the user's language. A text is marked where it
// is defined, and only there: Texts::Tr("...") gives its translation at once
// (a message, a caption), Texts::N("...") marks a text of a table (strings,
// menus, dialog templates), which the framework translates where it loads
// it. A text formatted with "%s" is translated first, then formatted.
// po/ holds the catalogues: `lupdate` finds the marked texts by these two
// names, and the tests fail while a marked text has no translation there.
#pragma once

/// The one context of the program's texts in the catalogues.
struct Texts {
#if 0
  // Seen by lupdate only, as the context's declaration; never compiled.
  Q_DECLARE_TR_FUNCTIONS(Texts)
#endif
  /// text in the user's language: its translation, valid while the program
  /// runs, or text itself while none is installed or known.
  static const char* Tr(const char* text);
  /// Marks text for the catalogues and gives it back as it is.
  static constexpr const char* N(const char* text) { return text; }
};

/// Gives the translation of text (valid while the program runs), or text.
using TextTranslator = const char* (*)(const char* text);

/// Installs translator behind Texts::Tr and returns the one before; with
/// nullptr, none: every text stays as it is.
TextTranslator SetTextTranslator(TextTranslator translator);
