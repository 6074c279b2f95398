#pragma once

#include <QTreeWidget>

namespace Kvarn::inline Ui {

/// A grid of rows that writes a text in its empty area when it has none.
class TKVEmptyTextGrid final : public QTreeWidget {
  Q_OBJECT

public:
  TKVEmptyTextGrid(const QString& emptyText, QWidget* parent);
  const QString& EmptyText() const { return m_emptyText; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_emptyText;
};

}  // namespace Kvarn::Ui
