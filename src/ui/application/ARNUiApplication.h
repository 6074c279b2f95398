#pragma once

// The user-interface application object: the application's title (which the
// main window keeps equal to its own), the folder the program was started
// from, and the forms, which it owns from their creation to its own end.
// While it exists, every window keeps to its screen (ARNScreenFit.h) and
// every line edit without the focus shows its start (ARNEditStart.h).

#include <QDialog>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Kvarn::inline Ui {

class TKVEditStart;
class TKVFocusCues;
class TKVScreenFit;

class TKVUiApplication final {
public:
  /// Makes this object the process's user-interface application object
  /// (there is one) and registers the program's built-in resources. The
  /// QApplication must exist.
  TKVUiApplication();
  /// Destroys the forms, the last created first, clearing their references.
  ~TKVUiApplication();
  TKVUiApplication(const TKVUiApplication&) = delete;
  TKVUiApplication& operator=(const TKVUiApplication&) = delete;

  /// Null before the object exists and after it ends.
  static TKVUiApplication* Instance();

  /// The application's title (the taskbar's text). It is the program's own
  /// property: Qt's application display name is left alone, since it would
  /// be appended to every window title.
  const QString& Title() const { return m_title; }
  void SetTitle(const QString& title) { m_title = title; }

  /// The current folder when the program started, with a trailing separator;
  /// relative names of the command line are taken from there.
  const QString& StartFolder() const { return m_startFolder; }
  void SetStartFolder(const QString& folder);

  /// The main form: the first window created by CreateForm.
  QWidget* MainForm() const { return m_mainForm; }

  /// Ends the program as closing its main form does: the form may ask its
  /// questions and refuse (false: the program keeps running). Once it has
  /// closed, or without a main form, the message loop ends (true).
  bool Terminate();

  /// Creates a form of class `T` (with no parent), owned by this object, and
  /// stores it in `reference`, which is cleared when the form is destroyed.
  template <typename T>
  T* CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    T* created = form.get();
    reference = created;
    if constexpr (std::is_base_of_v<QWidget, T>) {
      if (!m_mainForm) m_mainForm = created;
    }
    m_forms.push_back({std::move(form), [&reference] { reference = nullptr; }});
    return created;
  }

private:
  struct TOwnedForm {
    std::unique_ptr<QObject> form;
    std::function<void()> clearReference;
  };

  QString m_title;
  QString m_startFolder;
  QWidget* m_mainForm = nullptr;
  // Every window shows its focus (ARNFocusCues.h).
  std::unique_ptr<TKVFocusCues> m_focusCues;
  std::vector<TOwnedForm> m_forms;
  std::unique_ptr<TKVScreenFit> m_screenFit;
  std::unique_ptr<TKVEditStart> m_editStart;
};

/// A form of a later workflow step, a dialog created hidden with its name
/// and caption.
class TKVFormShell : public QDialog {
  Q_OBJECT

public:
  TKVFormShell(const char* name, const QString& caption);
};

/// `path` made absolute against the start folder (the current folder when
/// there is no user-interface application object), cleaned.
QString FromStartFolder(const QString& path);

/// The user-interface application object; it must exist.
TKVUiApplication& UiApplication();

}  // namespace Kvarn::Ui
