#include "framework/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <string>
#include <unordered_set>

#include "framework/resources.h"
#include "text/texts.h"

namespace {

/// The catalogues installed in the application, Qt's and the program's.
struct Catalogues {
  QTranslator qt;
  QTranslator program;
  bool installed = false;
};

Catalogues& Loaded() {
  static Catalogues catalogues;
  return catalogues;
}

}  // namespace

bool AfxLoadTranslations(const QLocale& locale) {
  Catalogues& loaded = Loaded();
  if (loaded.installed) {
    QCoreApplication::removeTranslator(&loaded.qt);
    QCoreApplication::removeTranslator(&loaded.program);
    loaded.installed = false;
  }
  SetTextTranslator(&AfxTranslate);
  if (!QCoreApplication::instance()) return false;
  // Qt looks for qtbase_de_DE.qm, then qtbase_de.qm, and so on down the languages of locale.
  if (loaded.qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&loaded.qt);
  }
  bool found = false;
  if (const char* catalogue = AfxFindTranslations()) {
    // The module names the start of each catalogue's path: ":/program/i18n/program".
    const QString path = QString::fromUtf8(catalogue);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    found = loaded.program.load(locale, path.mid(slash + 1), QStringLiteral("_"), path.left(slash + 1)) &&
            !loaded.program.isEmpty();
    if (found) QCoreApplication::installTranslator(&loaded.program);
  }
  loaded.installed = true;
  return found;
}

const char* AfxTranslate(const char* text) {
  if (!QCoreApplication::instance()) return text;
  const QString translated = QCoreApplication::translate("Texts", text);
  const QByteArray bytes = translated.toUtf8();
  if (bytes == text) return text;
  // Every translation given out stays: a box or a table may keep it.
  static std::unordered_set<std::string> given;
  return given.emplace(bytes.constData(), static_cast<std::size_t>(bytes.size())).first->c_str();
}
