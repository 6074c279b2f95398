#include "VeskQtTranslation.h"

#include <QCoreApplication>

// Outside any namespace, as Qt's resource registration needs.
static void RegisterQtTranslationResources() { Q_INIT_RESOURCE(kvarn_qt_translations); }

namespace Kvarn::inline Framework {

QString QtTranslationsFolder() { return QStringLiteral(":/translations"); }

namespace {

struct TSupplement {
  const char* context;
  const char* source;
  const char16_t* french;
};

// What the file dialog shows that Qt's French has under another context or
// not at all: the file types of folders, drives, links and unknown entries.
constexpr TSupplement kFrenchSupplement[] = {
    {"QAbstractFileIconProvider", "Folder", u"Dossier"},
    {"QAbstractFileIconProvider", "Drive", u"Lecteur"},
    {"QAbstractFileIconProvider", "Unknown", u"Inconnu"},
    {"QAbstractFileIconProvider", "Shortcut", u"Raccourci"},
    {"QAbstractFileIconProvider", "Alias", u"Alias"},
    {"QAbstractFileIconProvider", "File", u"Fichier"},
    {"QAbstractFileIconProvider", "%1 File", u"Fichier %1"},
};

/// Qt's translation, and ours where it has none.
class TQtTranslationWithSupplement final : public QTranslator {
public:
  explicit TQtTranslationWithSupplement(bool french) : m_french(french) {}
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    if (text.isEmpty() && m_french) text = QtFrenchSupplement(context, sourceText);
    return text;
  }
  bool isEmpty() const override { return QTranslator::isEmpty() && !m_french; }

private:
  bool m_french;
};

}  // namespace

QString QtFrenchSupplement(const char* context, const char* sourceText) {
  if (!context || !sourceText) return {};
  for (const TSupplement& entry : kFrenchSupplement) {
    if (qstrcmp(entry.context, context) == 0 && qstrcmp(entry.source, sourceText) == 0)
      return QString::fromUtf16(entry.french);
  }
  return {};
}

std::unique_ptr<QTranslator> InstallQtTranslation(const QString& language) {
  if (!QCoreApplication::instance()) return nullptr;
  // Registering again is harmless: Qt keeps each resource once.
  RegisterQtTranslationResources();
  std::unique_ptr<QTranslator> translator =
      std::make_unique<TQtTranslationWithSupplement>(language == QLatin1String("fr"));
  if (!translator->load(QStringLiteral("qtbase_") + language, QtTranslationsFolder())) return nullptr;
  if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
  return translator;
}

}  // namespace Kvarn::Framework
