#pragma once

// The main window in the test process over the shipped reference data: the
// scripted dialog service answers its boxes and records them, file dialogs
// are answered from a queue, the user's settings live in memory, and the
// new-version notice never shows.

#include "ARNMain.h"
#include "ARNNewVersion.h"
#include "ARNUiApplication.h"
#include "ARNUiScript.h"
#include "ProjetTestFixture.h"
#include "SystemInformation.h"
#include "UserSettings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace Kvarn::Testing {

/// A new-version notice that finds nothing and shows nothing.
struct SilentNewVersionNotice final : Kvarn::INewVersionNotice {
  bool Verifier() override { return true; }
  bool VerifierAuDemarrage(const Kvarn::TKVARNNewVersionInfo&) override { return false; }
  bool NePlusVerifier() const override { return false; }
};

class MainWindowTest : public ::testing::Test {
protected:
  void TearDown() override {
    window.reset();
    Kvarn::TKVScriptedFileDialogs::Install(nullptr);
    Kvarn::Platform::SetUserSettings(nullptr);
    Kvarn::Platform::SetSystemInformation(nullptr);
    ref.reset();
    qApp->setStyleSheet({});
  }

  /// The window (not shown), its boxes answered by `answers`; `services`
  /// gets the silent notice.
  Kvarn::TfrmARNMain& MakeWindow(const QString& answers = {}, Kvarn::TARNMainServices services = {}) {
    ref = std::make_unique<ReferenceExpediee>(answers);
    Kvarn::Platform::SetUserSettings(settings);
    Kvarn::Platform::SetSystemInformation(std::make_shared<Kvarn::Platform::TFixedSystemInformation>(
        false, QStringLiteral("maison.example"), QStringLiteral("PC12")));
    Kvarn::TKVScriptedFileDialogs::Install(files);
    services.NewVersionNotice = [](QWidget*) { return std::make_unique<SilentNewVersionNotice>(); };
    window = std::make_unique<Kvarn::TfrmARNMain>(std::move(services));
    return *window;
  }
  /// The boxes shown so far.
  QStringList Boxes() const { return ref->Boxes(); }

  QTemporaryDir dir;
  Kvarn::TKVUiApplication ui;
  std::unique_ptr<ReferenceExpediee> ref;
  std::shared_ptr<Kvarn::Platform::TMemoryUserSettings> settings =
      std::make_shared<Kvarn::Platform::TMemoryUserSettings>();
  std::shared_ptr<Kvarn::TKVScriptedFileDialogs> files = std::make_shared<Kvarn::TKVScriptedFileDialogs>();
  std::unique_ptr<Kvarn::TfrmARNMain> window;
};

}  // namespace Kvarn::Testing
