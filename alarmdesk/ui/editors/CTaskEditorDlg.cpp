/*
 * Runs the common part of a task editor: builds the recurrence, date and time controls, fills them
 * from a task and turns them back into a TaskRequest to save. Derived editors supply the title,
 * their own fields and an empty task object through virtual methods. ApplyRoundType sets the
 * current rule and decides which controls show; the rule's detail fields must be set before
 * summaryFor builds its text from them. OnInitDialog loads the task, then starts a timer that
 * fills the lunar lists. accept closes the dialog only after SaveTask succeeds.
 */
#include "alarmdesk/ui/editors/CTaskEditorDlg.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <limits>
#include <mutex>

#include "alarmdesk/engine/CBaseClock.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/EditorSummary.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/ui/editors/EditorWidgets.h"
#include "alarmdesk/ui/editors/RecurrencePickers.h"
#include "alarmdesk/ui/editors/SoundChoice.h"
#include "shared/controls/OwnedModal.h"
#include "shared/web/MessageBox.h"

namespace {

// The long date and the time as the two fields show them; the save reads the
// due moment back from these texts.
const QString kDateFormat = QStringLiteral("yyyy年M月d日");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

constexpr int kMinutesPerDay = 24 * 60;

QComboBox* makeList(QWidget* parent, const char* id) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(id));
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

QTime timeOf(const WallTime& moment) {
    const WallTime::Parts p = moment.parts();
    return QTime(p.hour, p.minute, p.second);
}

void inform(QWidget* parent, const QString& text) {
    velmora::web::MessageBox::inform(parent, text);
}

}  // namespace

// The three lunar lists are made in the initialiser list because m_lunar is built from them.
// Members are initialised in the order of their declaration, so the lists have to be declared
// before m_lunar.
CTaskEditorDlg::CTaskEditorDlg(Kind kind, Mode mode, int taskId, CClockManager& manager,
                               QWidget* parent)
    : ClxDialog(parent),
      m_kind(std::move(kind)),
      m_manager(manager),
      m_nEditMode(mode),
      m_nTaskID(taskId),
      m_pLunarYear(makeList(this, "id1087")),
      m_pLunarMonth(makeList(this, "id1088")),
      m_pLunarDay(makeList(this, "id1089")),
      m_lunar(m_pLunarYear, m_pLunarMonth, m_pLunarDay) {
    // Modal to the window that opened it only: reminder windows stay usable.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_kind.addCaption);
    buildCommonControls();

    m_fillTimer.setObjectName(QStringLiteral("timer%1").arg(m_kind.fillTimerId));
    m_fillTimer.setSingleShot(true);
    m_fillTimer.setInterval(kFillDelayMs);
    connect(&m_fillTimer, &QTimer::timeout, this, &CTaskEditorDlg::FillLunarLists);
}

CTaskEditorDlg::~CTaskEditorDlg() = default;

void CTaskEditorDlg::buildCommonControls() {
    m_pForm = new QGridLayout;
    m_pForm->setColumnStretch(1, 1);

    m_pRoundGroup = new QButtonGroup(this);
    const QStringList roundNames = {QStringLiteral("一次"), QStringLiteral("每天"),
                                    QStringLiteral("每周"), QStringLiteral("每月"),
                                    QStringLiteral("每年"), QStringLiteral("间隔")};
    // The position in roundNames becomes the button's group id, and OnRoundClicked and
    // checkRoundRadio use that id as a TaskCodes value. The order of the names must therefore
    // match those codes. The object names run from id1007 to id1012.
    for (int type = 0; type < roundNames.size(); ++type) {
        m_pRoundGroup->addButton(makeRadio(roundNames.at(type), 1007 + type, this), type);
    }
    connect(m_pRoundGroup, &QButtonGroup::idClicked, this, &CTaskEditorDlg::OnRoundClicked);

    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName(QStringLiteral("id1014"));
    m_pSummary->setTextFormat(Qt::PlainText);
    m_pGregorian = makeRadio(QStringLiteral("公历"), 1083, this);
    m_pLunarRadio = makeRadio(QStringLiteral("农历"), 1084, this);
    // The calendar pair is a group of its own, apart from the recurrence radios.
    auto* calendarGroup = new QButtonGroup(this);
    calendarGroup->addButton(m_pGregorian);
    calendarGroup->addButton(m_pLunarRadio);
    connect(m_pGregorian, &QRadioButton::clicked, this, &CTaskEditorDlg::SwitchToGregorian);
    connect(m_pLunarRadio, &QRadioButton::clicked, this, &CTaskEditorDlg::SwitchToLunar);

    // The fields start at the manager's current time; loading a task replaces what its rule uses.
    const QDateTime now = m_manager.clock().now();
    m_pDate = new QDateEdit(now.date(), this);
    m_pDate->setObjectName(QStringLiteral("id1015"));
    m_pDate->setDisplayFormat(kDateFormat);
    m_pDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pDate->setCalendarPopup(true);
    m_pDate->hide();
    for (QComboBox* list : {m_pLunarYear, m_pLunarMonth, m_pLunarDay}) {
        list->hide();
    }
    connect(m_pLunarMonth, &QComboBox::currentIndexChanged, this,
            [this] { m_lunar.OnMonthChanged(); });

    m_pTime = new QTimeEdit(now.time(), this);
    m_pTime->setObjectName(QStringLiteral("id1013"));
    m_pTime->setDisplayFormat(kTimeFormat);
    m_pTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CTaskEditorDlg::addRow(const QString& label, QWidget* field) {
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    addRow(label, row);
}

void CTaskEditorDlg::addRow(const QString& label, QLayout* field, Qt::Alignment labelAlignment) {
    // The row count grows with every row added, so each call places its field below the earlier
    // ones.
    const int row = m_pForm->rowCount();
    auto* text = new QLabel(label, this);
    text->setTextFormat(Qt::PlainText);
    m_pForm->addWidget(text, row, 0, Qt::AlignLeft | labelAlignment);
    m_pForm->addLayout(field, row, 1);
}

// The returned layout has no parent yet; the caller has to add it to another layout, for example
// through addRow. The same holds for the other row methods.
QLayout* CTaskEditorDlg::recurrenceRow() {
    auto* row = new QHBoxLayout;
    for (QAbstractButton* radio : m_pRoundGroup->buttons()) {
        row->addWidget(radio);
    }
    row->addStretch(1);
    return row;
}

QLayout* CTaskEditorDlg::dateRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(m_pSummary, 1);
    row->addWidget(m_pGregorian);
    row->addWidget(m_pLunarRadio);
    row->addWidget(m_pDate);
    row->addWidget(m_pLunarYear);
    row->addWidget(m_pLunarMonth);
    row->addWidget(m_pLunarDay);
    row->addStretch(0);
    return row;
}

QLineEdit* CTaskEditorDlg::createTitleEdit() {
    auto* title = new QLineEdit(this);
    title->setObjectName(QStringLiteral("id1006"));
    // Titles of any length are kept whole.
    title->setMaxLength(std::numeric_limits<int>::max());
    return title;
}

QLayout* CTaskEditorDlg::timeRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(m_pTime);
    row->addStretch(1);
    return row;
}

// Editors that never call this leave m_pSound null, which is why the closing and saving code tests
// it first.
SoundChoice* CTaskEditorDlg::createSoundChoice() {
    m_pSound = new SoundChoice(this);
    m_pSound->setFileChooser(
        [this] { return chooseFile(QStringLiteral("*.mp3 *.wav (*.mp3 *.wav)")); });
    return m_pSound;
}

// Call createSoundChoice first: the row is made of the widgets that m_pSound owns or refers to.
QLayout* CTaskEditorDlg::soundRow() const {
    auto* row = new QHBoxLayout;
    row->addWidget(m_pSound->list(), 1);
    row->addWidget(m_pSound->otherButton());
    row->addWidget(m_pSound->previewButton());
    return row;
}

// Call once, after the rows are added: it installs the dialog's own layout, places the form in it
// and puts OK and Cancel at the bottom. Without extraBelow the form is added with no frame.
void CTaskEditorDlg::finishLayout(QLayout* extraBelow) {
    auto* outer = new QVBoxLayout(this);
    if (extraBelow != nullptr) {
        // Fields above, the kind's own choices below, each in a frame.
        auto* upper = new QGroupBox(this);
        upper->setLayout(m_pForm);
        auto* lower = new QGroupBox(this);
        lower->setLayout(extraBelow);
        outer->addWidget(upper, 1);
        outer->addWidget(lower);
    } else {
        outer->addLayout(m_pForm, 1);
    }
    EditorWidgets::addOkCancel(this, outer);
}

// m_chooseFile, when set, takes the place of the file window. On both paths an empty file name
// becomes nullopt, so a caller needs a single test for "nothing chosen".
std::optional<QString> CTaskEditorDlg::chooseFile(const QString& filter) {
    if (m_chooseFile) {
        std::optional<QString> path = m_chooseFile();
        return path && !path->isEmpty() ? path : std::nullopt;
    }
    const QString path = velmora::controls::chooseOpenFile(this, filter);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QRadioButton* CTaskEditorDlg::makeRadio(const QString& text, int id, QWidget* parent) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QStringLiteral("id%1").arg(id));
    return radio;
}

// ---- opening ---------------------------------------------------------------

void CTaskEditorDlg::OnInitDialog() {
    // A new task is a one-time Gregorian one; so is the dialog of a task that
    // cannot be loaded.
    m_bLunar = false;
    ApplyRoundType(TaskCodes::kOnce, EditorSummary::once());
    checkRoundRadio(TaskCodes::kOnce);
    switch (m_nEditMode) {
        case Mode::Add:
            OnAddMode();
            break;
        case Mode::Modify:
            setWindowTitle(m_kind.modifyCaption);
            LoadForModify();
            break;
        case Mode::Restore:
            setWindowTitle(m_kind.restoreCaption);
            LoadForRestore();
            break;
    }
    // Started once loading is over, so that FillLunarLists finds the loaded rule, calendar and
    // date in place.
    m_fillTimer.start();
}

void CTaskEditorDlg::LoadForModify() {
    // The task stays locked while it is read: the scheduler may finish it.
    const std::lock_guard lock(m_manager.listMutex());
    // The task pointer is used under the lock and not kept here. When the id is not found, the
    // one-time defaults set by OnInitDialog stay.
    if (const CBaseClock* task = m_manager.FindById(m_nTaskID)) {
        LoadTask(*task);
    }
}

// Reads the task from the store instead of the manager's list. An empty object of the editor's
// kind is filled from the record and then goes through the same LoadTask as a task being modified.
void CTaskEditorDlg::LoadForRestore() {
    RecordSet record = m_manager.store().OpenClockById(m_nTaskID, ClockStore::Access::ReadOnly);
    if (!record.isOpen()) {
        inform(this, QStringLiteral("无法打开数据库"));
        return;
    }
    if (record.isEmpty()) {
        inform(this, QStringLiteral("任务不存在或已删除!"));
        return;
    }
    // If reading the record throws, LoadTask has not run yet, so the dialog shows the message and
    // keeps its one-time defaults.
    try {
        const std::unique_ptr<CBaseClock> task = makeTask();
        task->LoadFromRecord(record);
        LoadTask(*task);
    } catch (const DatabaseError& error) {
        inform(this, error.description());
    }
}

void CTaskEditorDlg::LoadTask(const CBaseClock& task) {
    LoadKindFields(task);
    // The rule and the calendar are set before the switch, because summaryFor and ApplyRoundType
    // below read the calendar flag.
    m_nRoundType = task.roundType();
    m_bLunar = task.calendarType();
    switch (m_nRoundType) {
        case TaskCodes::kOnce:
            m_pDate->setDate(task.stopDate().date());
            m_pTime->setTime(timeOf(task.stopDate()));
            ApplyRoundType(TaskCodes::kOnce, EditorSummary::once());
            m_bLoadedOnce = true;
            break;
        case TaskCodes::kWeekly:
        case TaskCodes::kMonthly:
            // Weekly and monthly tasks have a day list besides the time of day; what follows is
            // the same as for daily ones.
            m_strRoundDays = task.roundDays();
            [[fallthrough]];
        case TaskCodes::kDaily:
            m_pTime->setTime(timeOf(task.stopDate()));
            ApplyRoundType(m_nRoundType, summaryFor(m_nRoundType, true));
            break;
        case TaskCodes::kYearly:
            m_nEveryMonth = task.everyMonth();
            m_nEveryDay = task.everyDay();
            m_pTime->setTime(timeOf(task.stopDate()));
            ApplyRoundType(m_nRoundType, summaryFor(m_nRoundType, yearlyPrefixOnLoad()));
            break;
        case TaskCodes::kInterval:
            m_strStartText = task.startTime().toText();
            // Splits the stored total into the picker's three parts: 1590 minutes give 1 day, then
            // 150 left over for 2 hours, and 30 minutes. request() does the reverse.
            m_nIntDays = task.intervalMinutes() / kMinutesPerDay;
            m_nIntHours = (task.intervalMinutes() % kMinutesPerDay) / 60;
            m_nIntMinutes = task.intervalMinutes() % 60;
            ApplyRoundType(m_nRoundType, summaryFor(m_nRoundType, true));
            break;
        default:
            break;
    }
    checkRoundRadio(m_nRoundType);
}

void CTaskEditorDlg::FillLunarLists() {
    // The lists are created empty, so a lunar date has nothing to be selected in before this call.
    // That is why the date of a loaded one-time task is applied here and not in LoadTask.
    m_lunar.Fill(m_manager.clock().now().date().year());
    // A loaded one-time task shows its date in the lists once they exist.
    if (m_bLoadedOnce && m_nRoundType == TaskCodes::kOnce) {
        if (m_bLunar) {
            SwitchToLunar();
        } else {
            SwitchToGregorian();
        }
    }
}

// ---- recurrence ------------------------------------------------------------

QString CTaskEditorDlg::summaryFor(int type, bool yearlyPrefix) const {
    switch (type) {
        case TaskCodes::kDaily:
            return EditorSummary::daily();
        case TaskCodes::kWeekly:
            return EditorSummary::weekly(m_strRoundDays);
        case TaskCodes::kMonthly:
            return EditorSummary::monthly(m_bLunar, m_strRoundDays);
        case TaskCodes::kYearly:
            // The plain form ignores the calendar: month 3 and day 8 give "每年3月8日" for Gregorian
            // and lunar tasks alike.
            if (!yearlyPrefix) {
                return QStringLiteral("每年%1月%2日").arg(m_nEveryMonth).arg(m_nEveryDay);
            }
            return EditorSummary::yearly(m_bLunar, m_nEveryMonth, m_nEveryDay);
        case TaskCodes::kInterval:
            return EditorSummary::interval(m_strStartText, m_nIntDays, m_nIntHours, m_nIntMinutes);
        default:
            return EditorSummary::once();
    }
}

// Makes `type` the current rule and shows the controls that belong to it. A one-time task gets the
// calendar radios, the date and the time, and its summary text is not used. The other rules get
// the summary in place of the date controls, whose contents are kept for a later return to
// one-time.
void CTaskEditorDlg::ApplyRoundType(int type, const QString& summary) {
    m_nRoundType = type;
    m_pSummary->hide();
    const bool once = type == TaskCodes::kOnce;
    m_pGregorian->setVisible(once);
    m_pLunarRadio->setVisible(once);
    if (once) {
        showCalendarControls(m_bLunar);
        m_pTime->show();
        return;
    }
    m_pDate->hide();
    for (QComboBox* list : {m_pLunarYear, m_pLunarMonth, m_pLunarDay}) {
        list->hide();
    }
    // An interval task takes its time from the start moment in m_strStartText, so the separate
    // time field is hidden.
    m_pTime->setVisible(type != TaskCodes::kInterval);
    m_pSummary->setText(summary);
    m_pSummary->show();
}

// Changes what is visible and which radio is checked, but converts no date. setChecked does not
// emit clicked, so SwitchToGregorian and SwitchToLunar can call this without being triggered
// again.
void CTaskEditorDlg::showCalendarControls(bool lunar) {
    (lunar ? m_pLunarRadio : m_pGregorian)->setChecked(true);
    m_pDate->setVisible(!lunar);
    for (QComboBox* list : {m_pLunarYear, m_pLunarMonth, m_pLunarDay}) {
        list->setVisible(lunar);
    }
}

void CTaskEditorDlg::checkRoundRadio(int type) {
    // A type without a radio gives null and leaves the selection alone. setChecked does not emit
    // idClicked, so putting a radio back opens no picker.
    if (QAbstractButton* radio = m_pRoundGroup->button(type)) {
        radio->setChecked(true);
    }
}

// On entry the clicked radio is already checked while m_nRoundType still holds the previous rule.
// The pickers rely on this to choose their seed and, on Cancel, to restore the radio. Clicking the
// radio of the current rule opens its picker again with the present values.
void CTaskEditorDlg::OnRoundClicked(int type) {
    switch (type) {
        case TaskCodes::kOnce:
            // The monthly and yearly pickers also write m_bLunar, so the calendar of a one-time
            // task is taken again from its own radio pair.
            m_bLunar = m_pLunarRadio->isChecked();
            ApplyRoundType(TaskCodes::kOnce, EditorSummary::once());
            break;
        case TaskCodes::kDaily:
            ApplyRoundType(TaskCodes::kDaily, EditorSummary::daily());
            break;
        case TaskCodes::kWeekly:
            OnWeekly();
            break;
        case TaskCodes::kMonthly:
            OnMonthly();
            break;
        case TaskCodes::kYearly:
            OnYearly();
            break;
        case TaskCodes::kInterval:
            OnInterval();
            break;
        default:
            break;
    }
}

// Each picker starts from the editor's values only when the task already has
// its rule; Cancel puts the radio of the current rule back.
void CTaskEditorDlg::OnWeekly() {
    // Weekly and monthly rules share m_strRoundDays. Without this test the monthly list "1,2,4,"
    // would open the weekly picker with Sunday, Monday and Wednesday checked.
    const bool same = m_nRoundType == TaskCodes::kWeekly;
    const std::optional<QString> days =
        RecurrencePickers::weekly(this, same ? m_strRoundDays : QString());
    if (!days) {
        checkRoundRadio(m_nRoundType);
        return;
    }
    m_strRoundDays = *days;
    ApplyRoundType(TaskCodes::kWeekly, summaryFor(TaskCodes::kWeekly, true));
}

void CTaskEditorDlg::OnMonthly() {
    RecurrencePickers::Monthly seed;
    // Any other rule leaves the seed at its defaults, because m_strRoundDays may then hold weekday
    // codes.
    if (m_nRoundType == TaskCodes::kMonthly) {
        seed = {m_strRoundDays, m_bLunar};
    }
    const std::optional<RecurrencePickers::Monthly> result = RecurrencePickers::monthly(this, seed);
    if (!result) {
        checkRoundRadio(m_nRoundType);
        return;
    }
    m_strRoundDays = result->days;
    m_bLunar = result->lunar;
    ApplyRoundType(TaskCodes::kMonthly, summaryFor(TaskCodes::kMonthly, true));
}

void CTaskEditorDlg::OnYearly() {
    // Month and day are passed whatever the current rule is, so an earlier yearly choice comes
    // back. The calendar flag counts only under the yearly rule, since otherwise it belongs to
    // another one.
    const RecurrencePickers::Yearly seed{m_nEveryMonth, m_nEveryDay,
                                         m_nRoundType == TaskCodes::kYearly && m_bLunar};
    const std::optional<RecurrencePickers::Yearly> result = RecurrencePickers::yearly(this, seed);
    if (!result) {
        checkRoundRadio(m_nRoundType);
        return;
    }
    m_nEveryMonth = result->month;
    m_nEveryDay = result->day;
    m_bLunar = result->lunar;
    ApplyRoundType(TaskCodes::kYearly, summaryFor(TaskCodes::kYearly, true));
}

void CTaskEditorDlg::OnInterval() {
    // A fresh interval starts at 30 minutes with an empty start text, which CSelIntervalDlg turns
    // into the current time. The reset stays after Cancel, but the rule is then still another one.
    if (m_nRoundType != TaskCodes::kInterval) {
        m_strStartText.clear();
        m_nIntDays = 0;
        m_nIntHours = 0;
        m_nIntMinutes = 30;
    }
    const std::optional<RecurrencePickers::Interval> result = RecurrencePickers::interval(
        this, {m_strStartText, m_nIntDays, m_nIntHours, m_nIntMinutes}, m_manager.clock());
    if (!result) {
        checkRoundRadio(m_nRoundType);
        return;
    }
    m_strStartText = result->startText;
    m_nIntDays = result->days;
    m_nIntHours = result->hours;
    m_nIntMinutes = result->minutes;
    ApplyRoundType(TaskCodes::kInterval, summaryFor(TaskCodes::kInterval, true));
}

// ---- calendar ----------------------------------------------------------------

void CTaskEditorDlg::SwitchToGregorian() {
    m_bLunar = false;
    showCalendarControls(false);
    // With a year selected, the lunar choice is carried over to the date field. If it matches no
    // solar date, the field keeps its previous date.
    if (m_pLunarYear->currentIndex() >= 0) {
        if (const std::optional<QDate> date = m_lunar.selectedSolar()) {
            m_pDate->setDate(*date);
        }
    }
}

void CTaskEditorDlg::SwitchToLunar() {
    m_bLunar = true;
    showCalendarControls(true);
    // The other direction: the lists are set from the date field, so changing the calendar keeps
    // the same day.
    m_lunar.SelectSolar(m_pDate->date());
}

// ---- saving ------------------------------------------------------------------

void CTaskEditorDlg::accept() {
    // A refused save leaves the dialog open, and a running preview goes on playing.
    if (SaveTask()) {
        if (m_pSound != nullptr) {
            m_pSound->StopPreview();
        }
        ClxDialog::accept();
    }
}

void CTaskEditorDlg::reject() {
    if (m_pSound != nullptr) {
        m_pSound->StopPreview();
    }
    ClxDialog::reject();
}

void CTaskEditorDlg::closeEvent(QCloseEvent* event) {
    if (m_pSound != nullptr) {
        m_pSound->StopPreview();
    }
    ClxDialog::closeEvent(event);
}

// Checks and saves in a fixed order: the fields first, so that the focus can go to the one at
// fault, then the due moment of a one-time task, then the whole request against the current time,
// and last the save itself. A false result means that the user has been told why and the dialog
// stays open.
bool CTaskEditorDlg::SaveTask() {
    TaskRequest task = request();
    if (const std::optional<TaskRequest::Refusal> refused = task.checkFields()) {
        inform(this, refused->text);
        // The title gets the focus unless the refusal names the program or the sound.
        QWidget* field = titleControl();
        if (refused->field == TaskRequest::Refusal::Field::Program) {
            field = programControl();
        } else if (refused->field == TaskRequest::Refusal::Field::Sound && m_pSound != nullptr) {
            field = m_pSound->list();
        }
        if (field != nullptr) {
            field->setFocus();
        }
        return false;
    }
    if (m_nRoundType == TaskCodes::kOnce) {
        // readDueMoment has already shown its own message when it returns nothing.
        const std::optional<WallTime> moment = readDueMoment();
        if (!moment) {
            return false;
        }
        task.due = *moment;
    }
    if (const std::optional<TaskRequest::Refusal> refused =
            task.check(m_manager.clock().wallNow())) {
        inform(this, refused->text);
        return false;
    }
    const TaskRequest::Mode mode = m_nEditMode == Mode::Add      ? TaskRequest::Mode::Add
                                   : m_nEditMode == Mode::Modify ? TaskRequest::Mode::Modify
                                                                 : TaskRequest::Mode::Restore;
    const TaskRequest::Saved saved = task.save(m_manager, mode, m_nTaskID);
    // The id decides about success. Without one, the error is shown and the dialog stays open;
    // with one, an error text is only reported and the dialog still closes.
    if (!saved.id) {
        inform(this, saved.error);
        return false;
    }
    m_nResultId = saved.id;
    if (!saved.error.isEmpty()) {
        inform(this, saved.error);
    }
    return true;
}

std::optional<WallTime> CTaskEditorDlg::readDueMoment() {
    if (m_bLunar) {
        // Two cases are told apart: a list with nothing selected, and a complete choice that names
        // no existing lunar date.
        if (!m_lunar.selected()) {
            inform(this, QStringLiteral("请选择农历的年、月、日"));
            return std::nullopt;
        }
        const std::optional<QDate> date = m_lunar.selectedSolar();
        if (!date) {
            inform(this, QStringLiteral("所选农历日期不存在，请重新选择"));
            return std::nullopt;
        }
        // The solar date goes into the date field, so both calendars are read back by the same
        // code below.
        m_pDate->setDate(*date);
    }
    // Read back from what the fields show, part by part.
    const QDate date = QDate::fromString(m_pDate->text(), kDateFormat);
    const QTime time = QTime::fromString(m_pTime->text(), kTimeFormat);
    const WallTime moment = date.isValid() && time.isValid()
                                ? WallTime::fromParts(date.year(), date.month(), date.day(),
                                                      time.hour(), time.minute(), time.second())
                                : WallTime();
    if (!moment.isValid()) {
        inform(this, QStringLiteral("到期日期或时间无效，请重新填写"));
        return std::nullopt;
    }
    return moment;
}

// Copies the detail fields of all rules, whatever the current one is; roundType says which of them
// apply. The due moment is left out here, and SaveTask adds it for a one-time task.
TaskRequest CTaskEditorDlg::request() const {
    TaskRequest task;
    task.clockType = m_kind.clockType;
    task.title = titleText();
    task.roundType = m_nRoundType;
    task.lunar = m_bLunar;
    task.timeOfDay = QTime::fromString(m_pTime->text(), kTimeFormat);
    task.roundDays = m_strRoundDays;
    task.everyMonth = m_nEveryMonth;
    task.everyDay = m_nEveryDay;
    task.intervalStart = m_strStartText;
    // Widened to 64 bits before multiplying, so a large typed number of days does not overflow
    // int. 1 day 2 hours 30 minutes give (24 + 2) * 60 + 30 = 1590.
    task.intervalMinutes = (qint64(m_nIntDays) * 24 + m_nIntHours) * 60 + m_nIntMinutes;
    // Called last, so a derived editor finds the common fields filled in and can still change
    // them.
    FillKindFields(task);
    return task;
}
