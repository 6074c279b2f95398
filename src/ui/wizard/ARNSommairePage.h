#pragma once

// The measure wizard's summary: the measure and the buildings it will go to.

#include <QWidget>

#include <vector>

class QLabel;
class QListWidget;

namespace Kvarn::inline Model {
class TKVARNBatiment;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

class TARNSommairePage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNSommairePage(QWidget* parent = nullptr);

  /// Names the measure by its description and lists the buildings.
  void FillSommaire(const QString& description, const std::vector<TKVARNBatiment*>& sites);
  /// The summary's lines: its title, the buildings.
  QLabel* SommaireTitre() const { return lblSommaire; }
  QListWidget* SommaireBatiments() const { return lstSommaireBatiments; }

private:
  QLabel* lblSommaire = nullptr;
  QListWidget* lstSommaireBatiments = nullptr;
};

}  // namespace Kvarn::Ui
