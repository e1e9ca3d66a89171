// Shows a skinned dialog with the tab strip and a list of button cells.
//   controls_demo [OUT.png]   with a file name: save a picture of the window and end
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/ClxDialog.h"
#include "shared/controls/PageDragForwarder.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/controls/SkinColours.h"

using namespace velmora::controls;

namespace {

// Builds the page for the alarm tab and returns it without a parent; the caller passes it to the
// tab strip. The widgets made in here become children of the page through its layout.
QWidget* makeAlarmPage() {
    auto* page = new QWidget;
    applySkinColours(page);
    PageDragForwarder::install(page);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* pending = new QRadioButton(QStringLiteral("未到期闹钟"));
    pending->setChecked(true);
    top->addWidget(pending);
    top->addWidget(new QRadioButton(QStringLiteral("已过期闹钟")));
    top->addStretch();
    top->addWidget(new CButtonEx(QStringLiteral("添加闹钟")));
    // Joining the page's layout makes the page the parent of the widgets in the top row. As
    // siblings, the two radio buttons then exclude each other.
    layout->addLayout(top);

    auto* list = new CListCtrlCn;
    list->InsertColumn(0, QStringLiteral("编号"), Qt::AlignHCenter, 64);
    list->InsertColumn(1, QStringLiteral("任务标题"), Qt::AlignLeft, 130);
    list->InsertColumn(2, QStringLiteral("提醒时间"), Qt::AlignHCenter, 160);
    list->InsertColumn(3, QStringLiteral("循环"), Qt::AlignLeft, 120);
    list->InsertColumn(4, QStringLiteral("操作"), Qt::AlignHCenter, 110);
    // Dates have the year first and fixed-width fields, so their text order is also their time
    // order.
    const struct {
        const char16_t* title;
        const char16_t* when;
        const char16_t* rule;
    } rows[] = {
        {u"起床", u"2024-05-20 07:00:00", u"每天"},
        {u"开会", u"2024-05-21 09:30:00", u"每周一,三,五"},
        {u"妈妈生日", u"2024-06-08 08:00:00", u"每年农历五月初三"},
        {u"交水电费", u"2024-06-01 19:00:00", u"每月1日"},
        {u"喝水休息", u"2024-05-20 10:00:00", u"每隔45分钟"},
    };
    int row = 0;
    for (const auto& r : rows) {
        list->InsertItem(row, QString::number(row + 1));
        list->SetItemText(row, 1, QString::fromUtf16(r.title));
        list->SetItemText(row, 2, QString::fromUtf16(r.when));
        list->SetItemText(row, 3, QString::fromUtf16(r.rule));
        list->SetItemText(row, 4, QStringLiteral("修改|删除"));
        list->SetCellType(row, 4, 1, QColor(255, 0, 0));
        // Tags the row with its 1-based number, 1 to 5, the same one shown in column 0.
        list->GetItemData(row)->dwUserData = quintptr(row + 1);
        ++row;
    }
    // Comes after the loop, which addresses rows by insert index; reordering them halfway would
    // send later texts to the wrong rows.
    list->OnColumnClick(2);
    list->selectRow(1);
    auto* clicked = new QLabel;
    QObject::connect(list, &CListCtrlCn::rowClicked, clicked, [list, clicked](int item) {
        // Asked while the signal is being handled, since the list may no longer name the pressed
        // caption afterwards.
        const auto button = list->GetClickedButton();
        clicked->setText(QStringLiteral("第%1行：%2").arg(item + 1).arg(button.strText));
    });
    layout->addWidget(list);
    layout->addWidget(clicked);
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    ClxDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Velmora闹钟"));
    dialog.setCaptionHeight(40);
    dialog.resize(640, 420);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* tabs = new R360AroVuri;
    tabs->SetItemSize(QSize(35, 35));
    // 640 / 8 - 1 is 79, so seven tabs at this minimum take 553 of the window's 640 pixels.
    tabs->SetMinTabWidth(640 / 8 - 1);
    const QStringList names = {QStringLiteral("首页"),     QStringLiteral("闹钟"),
                               QStringLiteral("执行程序"), QStringLiteral("定时关机"),
                               QStringLiteral("倒计时"),   QStringLiteral("计时器"),
                               QStringLiteral("记事本")};
    for (int i = 0; i < names.size(); ++i) {
        QWidget* page = i == 1 ? makeAlarmPage() : nullptr;
        tabs->InsertItem(i, names[i], page);
    }
    tabs->m_nItemCount = 7;
    tabs->SetCurSel(1);
    layout->addWidget(tabs);
    dialog.show();

    if (argc > 1) {
        const QString out = QString::fromLocal8Bit(argv[1]);
        // Runs from the event loop half a second after the timer is set, which gives the window
        // time to appear. The file name is copied into the callback, as this block has ended by
        // then. The process exit code is 0 when the picture was saved and 1 when it was not.
        QTimer::singleShot(500, &dialog, [&dialog, out] {
            const bool saved = dialog.grab().save(out);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
