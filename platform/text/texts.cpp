/*
 * Passes texts through one installed translator, and gives back the original when there is none or
 * it returns null.
 */
#include "text/texts.h"

#include <utility>

namespace {
constinit TextTranslator g_translator = nullptr;
}

const char* Texts::Tr(const char* text) {
  if (!g_translator || !text || !*text) return text;
  const char* translated = g_translator(text);
  return translated ? translated : text;
}

TextTranslator SetTextTranslator(TextTranslator translator) { return std::exchange(g_translator, translator); }
