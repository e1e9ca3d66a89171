/*
 * Lets the user edit a reading style with immediate effect. The constructor fills each control
 * from the style it is given, and only then connects the change signals. From then on a change in
 * any control makes changed() collect a full style from the widgets through style() and pass it to
 * the apply callback. Accepting therefore has nothing left to send, while reject() applies the
 * starting style again to undo the preview.
 */
#include "velreader/frame/CSettingsDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
// Drawn at the dialog's top-left when the program carries it.
const QString kBanner = QStringLiteral(":/velreader/settings.png");

// Line spacings in percent, kept as whole numbers so that findData can match them exactly; the
// label divides by 100, so 125 reads "1.25 倍".
constexpr int kSpacings[] = {100, 125, 150, 175, 200};
}  // namespace

CSettingsDlg::CSettingsDlg(const ReadingStyle& style, Apply apply, QWidget* parent)
    : QDialog(parent), m_initial(style), m_apply(std::move(apply)) {
    setObjectName(QStringLiteral("CSettingsDlg"));
    setWindowTitle(QStringLiteral("设置"));
    auto* layout = new QVBoxLayout(this);
    // A pixmap that cannot be loaded is null, and the dialog is then laid out without the picture.
    if (const QPixmap banner(kBanner); !banner.isNull()) {
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("Banner"));
        picture->setPixmap(banner);
        layout->addWidget(picture, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("SettingsArea"));
    area->setFrameShape(QFrame::StyledPanel);
    auto* form = new QFormLayout(area);

    m_pFontFamily = new QComboBox(area);
    m_pFontFamily->setObjectName(QStringLiteral("FontFamily"));
    // The default entry carries an empty family as its data, which is what style() returns for it.
    m_pFontFamily->addItem(QStringLiteral("默认（宋体）"), QString());
    QStringList families = chineseFamilies();
    // Without its own entry such a face would make findData below return -1, leaving the box
    // without a selection, and style() would then report an empty family.
    if (!style.fontFamily.isEmpty() && !families.contains(style.fontFamily)) {
        // A stored face that is no longer installed stays selectable.
        families.prepend(style.fontFamily);
    }
    for (const QString& family : families) {
        m_pFontFamily->addItem(family, family);
        // Each name in its own face, so the list shows what it gives.
        m_pFontFamily->setItemData(m_pFontFamily->count() - 1, QFont(family), Qt::FontRole);
    }
    m_pFontFamily->setCurrentIndex(m_pFontFamily->findData(style.fontFamily));
    // Long names (a foundry, a weight) are shown whole, in the box and in
    // its list, each measured in its own face.
    m_pFontFamily->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    int widest = 0;
    for (int k = 0; k < m_pFontFamily->count(); ++k) {
        // Entry 0 was given no FontRole, so it is measured in the box's own font.
        const QFont face = m_pFontFamily->itemData(k, Qt::FontRole).value<QFont>();
        widest = std::max(widest, QFontMetrics(k == 0 ? m_pFontFamily->font() : face)
                                      .horizontalAdvance(m_pFontFamily->itemText(k)));
    }
    // The four scroll bar widths leave room beyond the text: a widest name of 180 with an extent
    // of 16 gives 244. The call is qualified because this class's own style() hides the QWidget
    // one.
    m_pFontFamily->view()->setMinimumWidth(
        widest + 4 * QDialog::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    form->addRow(QStringLiteral("字体："), m_pFontFamily);

    m_pFontSize = new QSpinBox(area);
    m_pFontSize->setObjectName(QStringLiteral("FontSize"));
    m_pFontSize->setRange(ReadingStyle::kMinFontSize, ReadingStyle::kMaxFontSize);
    m_pFontSize->setValue(style.fontSize);
    form->addRow(QStringLiteral("字体大小："), m_pFontSize);

    m_pScheme = new QComboBox(area);
    m_pScheme->setObjectName(QStringLiteral("ColorScheme"));
    m_pScheme->addItem(QStringLiteral("经典（浅蓝）"), int(ReadingStyle::Scheme::Classic));
    m_pScheme->addItem(QStringLiteral("羊皮纸"), int(ReadingStyle::Scheme::Sepia));
    m_pScheme->addItem(QStringLiteral("夜间"), int(ReadingStyle::Scheme::Night));
    m_pScheme->setCurrentIndex(m_pScheme->findData(int(style.scheme)));
    form->addRow(QStringLiteral("配色："), m_pScheme);

    m_pLineSpacing = new QComboBox(area);
    m_pLineSpacing->setObjectName(QStringLiteral("LineSpacing"));
    for (int spacing : kSpacings) {
        m_pLineSpacing->addItem(QStringLiteral("%1 倍").arg(spacing / 100.0), spacing);
    }
    // An unlisted spacing goes to the end, not into numeric order: 130 appears as "1.3 倍" after "2
    // 倍".
    if (m_pLineSpacing->findData(style.lineSpacing) < 0) {
        // A value set by hand in the settings file stays selectable.
        m_pLineSpacing->addItem(QStringLiteral("%1 倍").arg(style.lineSpacing / 100.0),
                                style.lineSpacing);
    }
    m_pLineSpacing->setCurrentIndex(m_pLineSpacing->findData(style.lineSpacing));
    form->addRow(QStringLiteral("行距："), m_pLineSpacing);

    // Adds one labelled number row; rows appear in the order of the calls. The range has to be set
    // before the value, since a spin box starts with 0 to 99 and would cut a larger value to 99.
    const auto addNumber = [&](const QString& name, int low, int high, const QString& unit,
                               int value, const QString& label) {
        auto* box = new QSpinBox(area);
        box->setObjectName(name);
        box->setRange(low, high);
        box->setSuffix(unit);
        box->setValue(value);
        form->addRow(label, box);
        return box;
    };
    m_pSideMargin =
        addNumber(QStringLiteral("SideMargin"), ReadingStyle::kMinSideMargin,
                  ReadingStyle::kMaxSideMargin, tr(" 字"), style.sideMargin, tr("页边距："));
    m_pScrollSpeed = addNumber(QStringLiteral("ScrollSpeed"), ReadingStyle::kMinScrollSpeed,
                               ReadingStyle::kMaxScrollSpeed, tr(" 像素/秒"), style.scrollSpeed,
                               tr("滚动速度："));
    layout->addWidget(area, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("id2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected last, so that filling the controls above doesn't call the apply callback.
    connect(m_pFontFamily, &QComboBox::currentIndexChanged, this, &CSettingsDlg::changed);
    connect(m_pFontSize, &QSpinBox::valueChanged, this, &CSettingsDlg::changed);
    connect(m_pScheme, &QComboBox::currentIndexChanged, this, &CSettingsDlg::changed);
    connect(m_pLineSpacing, &QComboBox::currentIndexChanged, this, &CSettingsDlg::changed);
    connect(m_pSideMargin, &QSpinBox::valueChanged, this, &CSettingsDlg::changed);
    connect(m_pScrollSpeed, &QSpinBox::valueChanged, this, &CSettingsDlg::changed);
}

// Starts from a default ReadingStyle, not from m_initial, so a field added there without a control
// here would come back as its default.
ReadingStyle CSettingsDlg::style() const {
    ReadingStyle style;
    style.fontSize = m_pFontSize->value();
    style.scheme = static_cast<ReadingStyle::Scheme>(m_pScheme->currentData().toInt());
    style.lineSpacing = m_pLineSpacing->currentData().toInt();
    style.fontFamily = m_pFontFamily->currentData().toString();
    style.sideMargin = m_pSideMargin->value();
    style.scrollSpeed = m_pScrollSpeed->value();
    return style;
}

// Runs at every step, not once at the end: three clicks on a spin box arrow apply three styles.
// The callback may be empty.
void CSettingsDlg::changed() {
    if (m_apply) {
        m_apply(style());
    }
}

// Reached by "取消", by Escape and by closing the window. The starting style is applied even when
// nothing was changed, and before the base class ends the dialog.
void CSettingsDlg::reject() {
    if (m_apply) {
        m_apply(m_initial);
    }
    QDialog::reject();
}

QStringList CSettingsDlg::chineseFamilies() {
    QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& family : QFontDatabase::families(QFontDatabase::TraditionalChinese)) {
        // A family that supports both scripts is returned by both queries but listed once.
        if (!families.contains(family)) {
            families.append(family);
        }
    }
    // Private faces of the system (names starting with a dot) are no choice.
    families.removeIf([](const QString& family) { return family.startsWith(u'.'); });
    families.sort(Qt::CaseInsensitive);
    return families;
}
