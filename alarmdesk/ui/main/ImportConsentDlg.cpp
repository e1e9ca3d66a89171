/*
 * Shows the guarded tasks of a calendar as a checkable list and returns the ticked ones. The rows
 * carry their item's file index as data, so the answer depends neither on row numbers nor on the
 * text shown. DoModal gives nullopt for Cancel but an empty set for OK with nothing ticked, and
 * callers must keep the two apart.
 */
#include "alarmdesk/ui/main/ImportConsentDlg.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "alarmdesk/ui/editors/EditorWidgets.h"
#include "shared/controls/OwnedModal.h"
#include "shared/controls/PlainLabel.h"

namespace {

// The one runner shared by all these dialogs, built on first use so that it exists whenever
// setRunner is called.
ImportConsentDlg::Runner& consentRunner() {
    static ImportConsentDlg::Runner r;
    return r;
}

}  // namespace

ImportConsentDlg::ImportConsentDlg(const QList<velmora::ical::GuardedItem>& items, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("ImportConsentDlg"));
    setWindowTitle(QStringLiteral("导入日历"));
    auto* note = velmora::controls::plainLabel(
        QStringLiteral("日历中的以下任务到时会执行程序或关闭计算机。\n只导入勾选的任务："), this);
    m_list->setObjectName(QStringLiteral("guardedItems"));
    m_list->setAccessibleName(QStringLiteral("执行程序和关机任务"));
    for (const velmora::ical::GuardedItem& guarded : items) {
        auto* item = new QListWidgetItem(guarded.text, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, guarded.index);
    }
    // Gives the keyboard a row to start from; being current does not tick it.
    m_list->setCurrentRow(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_list, 1);
    EditorWidgets::addOkCancel(this, layout);
    resize(520, 300);
}

QSet<int> ImportConsentDlg::ticked() const {
    QSet<int> indices;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (item->checkState() == Qt::Checked) {
            // With items of index 2 and 5 in rows 0 and 1, ticking the second row gives {5}, not
            // {1}.
            indices.insert(item->data(Qt::UserRole).toInt());
        }
    }
    return indices;
}

std::optional<QSet<int>> ImportConsentDlg::DoModal() {
    int result = 0;
    // An empty runner tests false, so setting one brings the real modal dialog back.
    if (consentRunner()) {
        show();
        result = consentRunner()(*this);
    } else {
        result = velmora::controls::execOwnedModal(*this);
    }
    return result == QDialog::Accepted ? std::optional<QSet<int>>(ticked()) : std::nullopt;
}

void ImportConsentDlg::setRunner(Runner runner) {
    consentRunner() = std::move(runner);
}
