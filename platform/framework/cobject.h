// CObject and run-time class records: the classes a document template
// creates by their records.
#pragma once

#include <memory>

class CObject;

/// A class's name, its creation function (for creatable classes) and base.
struct CRuntimeClass {
  const char* m_lpszClassName;
  std::unique_ptr<CObject> (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  /// A new object of the class, or nullptr when it is not creatable.
  std::unique_ptr<CObject> CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

/// The creation function of a creatable class T.
template <class T>
std::unique_ptr<CObject> CreateObjectOf() {
  return std::make_unique<T>();
}

/// The record of class T (each recorded class has a static runtimeClass).
template <class T>
const CRuntimeClass* RUNTIME_CLASS() {
  return &T::runtimeClass;
}

class CObject {
 public:
  static const CRuntimeClass runtimeClass;
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const { return &runtimeClass; }

 protected:
  CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

/// A new object of class record c when it is a T; nullptr when c is null,
/// not creatable, or makes no T.
template <class T>
std::unique_ptr<T> CreateObjectAs(const CRuntimeClass* c) {
  std::unique_ptr<CObject> object = c ? c->CreateObject() : nullptr;
  if (!dynamic_cast<T*>(object.get())) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(object.release()));
}
