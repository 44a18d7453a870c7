// CObject and run-time class records: the classes a document template
// creates by their records.
#pragma once

class CObject;

/// A class's name, its creation function (for creatable classes) and base.
struct CRuntimeClass {
  const char* m_lpszClassName;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  /// A new object of the class, or nullptr when it is not creatable.
  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

/// The creation function of a creatable class T.
template <class T>
CObject* CreateObjectOf() {
  return new T;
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
