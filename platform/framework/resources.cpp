#include "resources.h"

#include <QFile>
#include <QImageReader>
#include <QBuffer>
#include <algorithm>
#include <vector>

namespace {

std::vector<const ResourceModule*>& Modules() {
  static std::vector<const ResourceModule*> modules;
  return modules;
}

template <class T, class Member>
auto FindIn(Member member, int id) -> decltype(T{}.resource) {
  for (const ResourceModule* module : Modules()) {
    for (const auto& entry : module->*member) {
      if (entry.id == id) return entry.resource;
    }
  }
  return {};
}

const char* FindFile(std::span<const FileResource> ResourceModule::*member, int id) {
  for (const ResourceModule* module : Modules()) {
    for (const FileResource& entry : module->*member) {
      if (entry.id == id) return entry.resource;
    }
  }
  return nullptr;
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

const DLGTEMPLATE* AfxFindDialogTemplate(int id) {
  return FindIn<NumberedResource<const DLGTEMPLATE*>>(&ResourceModule::dialogs, id);
}

const MENUTEMPLATE* AfxFindMenu(int id) {
  return FindIn<NumberedResource<const MENUTEMPLATE*>>(&ResourceModule::menus, id);
}

std::span<const ACCEL> AfxFindAccelerators(int id) {
  return FindIn<NumberedResource<std::span<const ACCEL>>>(&ResourceModule::accelerators, id);
}

const TOOLBARTEMPLATE* AfxFindToolbar(int id) {
  return FindIn<NumberedResource<const TOOLBARTEMPLATE*>>(&ResourceModule::toolbars, id);
}

const VERSIONINFO* AfxFindVersionInfo() {
  for (const ResourceModule* module : Modules()) {
    if (module->version) return module->version;
  }
  return nullptr;
}

std::vector<STRINGTABLEENTRY> AfxStringTable() {
  std::vector<STRINGTABLEENTRY> all;
  for (const ResourceModule* module : Modules()) all.insert(all.end(), module->strings.begin(), module->strings.end());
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
  const char* path = FindFile(&ResourceModule::icons, id);
  if (!path) return QIcon();
  QIcon icon;
  QImageReader reader{QString::fromUtf8(path)};
  do {
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  return icon;
}

QImage AfxLoadIconImage(int id, int size) {
  const char* path = FindFile(&ResourceModule::icons, id);
  if (!path) return QImage();
  QImageReader reader{QString::fromUtf8(path)};
  QImage best;
  do {
    const QImage image = reader.read();
    if (image.isNull()) continue;
    if (best.isNull() || std::abs(image.width() - size) < std::abs(best.width() - size)) best = image;
  } while (reader.jumpToNextImage());
  return best;
}

QImage AfxLoadBitmap(int id) {
  const char* path = FindFile(&ResourceModule::bitmaps, id);
  if (!path) return QImage();
  return QImage(QString::fromUtf8(path));
}
