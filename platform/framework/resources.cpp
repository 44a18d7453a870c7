#include "framework/resources.h"

#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::vector<const ResourceModule*>& Modules() {
  static std::vector<const ResourceModule*> modules;
  return modules;
}

/// The resource numbered id in the member list of the first module that has
/// one; T{} when none has.
template <class T>
T FindIn(std::span<const NumberedResource<T>> ResourceModule::*member, int id) {
  for (const ResourceModule* module : Modules()) {
    for (const NumberedResource<T>& entry : module->*member) {
      if (entry.id == id) return entry.resource;
    }
  }
  return {};
}

/// Every image of icon id, in file order; none when there is no such icon.
std::vector<QImage> IconImages(int id) {
  std::vector<QImage> images;
  const char* path = FindIn(&ResourceModule::icons, id);
  if (!path) return images;
  QImageReader reader{QString::fromUtf8(path)};
  do {
    QImage image = reader.read();
    if (!image.isNull()) images.push_back(std::move(image));
  } while (reader.jumpToNextImage());
  return images;
}

}  // namespace

bool AfxRegisterResourceModule(const ResourceModule* module) {
  auto& modules = Modules();
  if (std::find(modules.begin(), modules.end(), module) == modules.end()) modules.push_back(module);
  return true;
}

void AfxUnregisterResourceModule(const ResourceModule* module) {
  auto& modules = Modules();
  modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
}

const DLGTEMPLATE* AfxFindDialogTemplate(int id) { return FindIn(&ResourceModule::dialogs, id); }

const MENUTEMPLATE* AfxFindMenu(int id) { return FindIn(&ResourceModule::menus, id); }

std::span<const ACCEL> AfxFindAccelerators(int id) { return FindIn(&ResourceModule::accelerators, id); }

const TOOLBARTEMPLATE* AfxFindToolbar(int id) { return FindIn(&ResourceModule::toolbars, id); }

const VERSIONINFO* AfxFindVersionInfo() {
  for (const ResourceModule* module : Modules()) {
    if (module->version) return module->version;
  }
  return nullptr;
}

std::vector<STRINGTABLEENTRY> AfxStringTable() {
  std::vector<STRINGTABLEENTRY> all;
  for (const ResourceModule* module : Modules())
    all.insert(all.end(), module->strings.begin(), module->strings.end());
  return all;
}

bool AfxLoadString(UINT id, CString& text) {
  for (const ResourceModule* module : Modules()) {
    for (const STRINGTABLEENTRY& entry : module->strings) {
      if (entry.id == id) {
        text = entry.text;
        return true;
      }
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
