/*
 * Answers resource lookups from tables that the current module points to, scanning them linearly,
 * so the first entry with a matching number wins. Templates, accelerators and the version block
 * come back as pointers or spans into those tables, not copies. For pictures the table holds only
 * a path, and the image is read and decoded anew on each call. All lookups share g_module, a plain
 * pointer without a lock.
 */
#include "framework/resources.h"

#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "text/texts.h"

namespace {

/// The module that lookups search; none until the program's main sets one.
constinit const ResourceModule* g_module = nullptr;

/// The resource numbered id in the member list of the module; T{} when
/// there is none.
template <class T>
T FindIn(std::span<const NumberedResource<T>> ResourceModule::*member, int id) {
  if (!g_module) return {};
  for (const NumberedResource<T>& entry : g_module->*member) {
    if (entry.id == id) return entry.resource;
  }
  return {};
}

/// Every image of icon id, in file order; none when there is no such icon.
std::vector<QImage> IconImages(int id) {
  std::vector<QImage> images;
  const char* path = FindIn(&ResourceModule::icons, id);
  if (!path) return images;
  QImageReader reader{QString::fromUtf8(path)};
  // The reader already stands at the first image, so it reads before it jumps. An image that fails
  // to decode is skipped and does not end the loop.
  do {
    QImage image = reader.read();
    if (!image.isNull()) images.push_back(std::move(image));
  } while (reader.jumpToNextImage());
  return images;
}

}  // namespace

// Only the pointer is kept, so the module must outlive its use here. A caller can pass the
// returned one back later to restore it.
const ResourceModule* AfxSetResourceModule(const ResourceModule* module) { return std::exchange(g_module, module); }

const DLGTEMPLATE* AfxFindDialogTemplate(int id) { return FindIn(&ResourceModule::dialogs, id); }

const MENUTEMPLATE* AfxFindMenu(int id) { return FindIn(&ResourceModule::menus, id); }

std::span<const ACCEL> AfxFindAccelerators(int id) { return FindIn(&ResourceModule::accelerators, id); }

const TOOLBARTEMPLATE* AfxFindToolbar(int id) { return FindIn(&ResourceModule::toolbars, id); }

const VERSIONINFO* AfxFindVersionInfo() { return g_module ? g_module->version : nullptr; }

const char* AfxFindTranslations() { return g_module ? g_module->translations : nullptr; }

std::vector<STRINGTABLEENTRY> AfxStringTable() {
  if (!g_module) return {};
  return {g_module->strings.begin(), g_module->strings.end()};
}

bool AfxLoadString(UINT id, CString& text) {
  const std::span<const STRINGTABLEENTRY> strings = g_module ? g_module->strings : std::span<const STRINGTABLEENTRY>{};
  for (const STRINGTABLEENTRY& entry : strings) {
    if (entry.id == id) {
      text = Texts::Tr(entry.text);
      return true;
    }
  }
  text.Empty();
  return false;
}

QIcon AfxLoadIcon(int id) {
  QIcon icon;
  for (const QImage& image : IconImages(id))
    icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

QImage AfxLoadIconImage(int id, int size) {
  const std::vector<QImage> images = IconImages(id);
  // On a tie the earlier image in the file wins: for size 24, images 16 and 32 wide are both 8
  // away, and the first is taken. Only widths are compared.
  const auto nearest = std::min_element(images.begin(), images.end(), [size](const QImage& a, const QImage& b) {
    return std::abs(a.width() - size) < std::abs(b.width() - size);
  });
  return nearest == images.end() ? QImage() : *nearest;
}

QImage AfxLoadBitmap(int id) {
  const char* path = FindIn(&ResourceModule::bitmaps, id);
  if (!path) return QImage();
  return QImage(QString::fromUtf8(path));
}
