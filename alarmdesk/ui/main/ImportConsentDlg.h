#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <functional>
#include <optional>

#include "alarmdesk/ical/GuardedItem.h"

class QListWidget;

// Asks which program and power-off tasks of a calendar file to import: one
// check box per item, naming what it runs or does and when, none ticked, so
// only what the user ticks is imported. Modal to its owner's window only, so
// reminder windows stay usable while it is open.
class ImportConsentDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportConsentDlg)

public:
    ImportConsentDlg(const QList<velmora::ical::GuardedItem>& items, QWidget* parent);

    QListWidget* list() const { return m_list; }
    // The items ticked, by their index in the file.
    QSet<int> ticked() const;

    // Runs the dialog: the ticked items after "确定", none (nullopt) after
    // "取消". While a test runner is set it gets the dialog (already showing)
    // instead, and its result counts as the dialog's.
    std::optional<QSet<int>> DoModal();
    using Runner = std::function<int(ImportConsentDlg&)>;
    static void setRunner(Runner runner);

private:
    QListWidget* m_list;
};
