/*
 * Shows a list of people with tick boxes and collects the ids of the ticked ones. The mode fixes
 * the title, the visible page and the candidate source. loadMembers starts the fetch, whose
 * completion callback calls ShowMembers to build one row per candidate through addRow. Each row
 * reports ticks to onSelMember, which maintains m_selectedIds. The group id is read when loading
 * starts and the excluded ids when rows are built, so both should be set before loadMembers.
 */
#include "addRoomMembers.h"

#include "ApiService.h"
#include "CHVMessageBox.h"
#include "CItemWidget.h"
#include "CLineEditSearch.h"
#include "ChatDialogStyles.h"
#include "GroupServiceStaffInfoListBody.h"
#include "HVUser.h"
#include "OrganMemberBody.h"
#include "PeerText.h"
#include "PickerCandidates.h"
#include "RoomTask.h"
#include "ServiceStaffListBody.h"
#include "SessionData.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>
#include <memory>
#include <optional>

namespace {

// Index of the page that buildForm adds third; it has to change if the pages are reordered.
constexpr int kNoDataPage = 2;
// The candidates of each mode; mode 1 lists friends, which are not fetched.
const std::optional<CandidateSource> kPickerSources[]
    = { CandidateSource::Colleagues, std::nullopt, CandidateSource::PlatformStaff, CandidateSource::GroupStaff };

QTreeWidget* makeTree(const QString& name, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->headerItem()->setText(0, QStringLiteral("1"));
    // Every row is a top-level item, so the tree indentation would only shift the row widgets to
    // the right.
    tree->setIndentation(0);
    tree->setStyleSheet(QString::fromLatin1(qss_chat_member_tree) + QString::fromLatin1(qss_chat_scrollbar));
    return tree;
}

QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(90, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromLatin1(qss_chat_button_blue));
    return button;
}

// Gives no source for the friends mode and for modes outside the table, and callers then fetch
// nothing. Mode 3 yields GroupStaff, while 1, 4 and -1 all yield nullopt.
std::optional<CandidateSource> pickerSourceOf(int mode)
{
    return mode >= 0 && mode < int(std::size(kPickerSources)) ? kPickerSources[mode] : std::nullopt;
}

} // namespace

addRoomMembers::addRoomMembers(int mode, bool singleChoice, bool showExcluded, QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
    , m_mode(mode)
    , m_singleChoice(singleChoice)
    , m_showExcluded(showExcluded)
{
    buildForm();
    // Connects the on_<objectName>_clicked slots to the buttons by their object names. It must
    // follow buildForm, and renaming a button there without its slot silently breaks the click.
    QMetaObject::connectSlotsByName(this);

    struct Page
    {
        const char* title;
        int page;
    };
    // Indexed by mode. The two staff modes reuse page 0, so their rows go into the same tree as
    // colleagues.
    static const Page pages[]
        = { { "选择同事", 0 }, { "选择好友", 1 }, { "锦栈通客服列表", 0 }, { "生意群客服列表", 0 } };
    // A mode outside the table gets no title here and stays on the empty page that buildForm
    // selected.
    if (mode >= 0 && mode < int(std::size(pages))) {
        setTitle(QString::fromUtf8(pages[mode].title));
        m_stackedWidget->setCurrentIndex(pages[mode].page);
    }
    connect(m_lineEdit, &QLineEdit::textChanged, this, qOverload<QString>(&addRoomMembers::ShowMembers));
}

addRoomMembers::~addRoomMembers() = default;

// The order in which pages are added defines their indices: 0 for the colleague tree, 1 for
// friends, 2 for no data. The constructor's table and kNoDataPage depend on it.
void addRoomMembers::buildForm()
{
    auto* host = new QVBoxLayout(getParent());
    host->setContentsMargins(0, 0, 0, 0);
    host->setSpacing(0);

    m_form = new QWidget(getParent());
    m_form->setObjectName(QStringLiteral("addRoomMembers"));
    m_form->resize(450, 460);
    m_form->setMinimumSize(450, 460);
    m_form->setMaximumSize(450, 560);
    // The leading dot limits the style to plain QWidget objects, so subclasses such as the trees
    // and buttons do not take on this border and background.
    m_form->setStyleSheet(QStringLiteral(".QWidget{border:0px solid #d3dce6;background-color:#ffffff;}"));
    host->addWidget(m_form);

    auto* layout = new QVBoxLayout(m_form);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(10);
    layout->setContentsMargins(10, 10, 10, 10);

    m_stackedWidget = new QStackedWidget(m_form);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_stackedWidget);

    auto* colleaguePage = new QWidget(m_stackedWidget);
    colleaguePage->setObjectName(QStringLiteral("addColleague"));
    auto* colleagueGrid = new QGridLayout(colleaguePage);
    colleagueGrid->setSpacing(0);
    colleagueGrid->setContentsMargins(0, 0, 0, 0);
    m_colleagueTreeWidget = makeTree(QStringLiteral("colleagueTreeWidget"), colleaguePage);
    colleagueGrid->addWidget(m_colleagueTreeWidget, 0, 0);
    m_stackedWidget->addWidget(colleaguePage);

    auto* friendsPage = new QWidget(m_stackedWidget);
    friendsPage->setObjectName(QStringLiteral("addFriends"));
    auto* friendsGrid = new QGridLayout(friendsPage);
    friendsGrid->setHorizontalSpacing(0);
    friendsGrid->setVerticalSpacing(10);
    friendsGrid->setContentsMargins(0, 0, 0, 0);
    m_lineEdit = new CLineEditSearch(friendsPage);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setMinimumHeight(30);
    m_lineEdit->setPlaceholderText(QStringLiteral("搜索"));
    m_lineEdit->setStyleSheet(
        QStringLiteral("QLineEdit{background-color:#F9FAFC;border:1px solid #D3DCE6;color:#222222;font:14px;}"
                       "QLineEdit:focus{border:1px solid #20A0FF;}"));
    friendsGrid->addWidget(m_lineEdit, 0, 0);
    m_friendsTreeWidget = makeTree(QStringLiteral("friendsTreeWidget"), friendsPage);
    friendsGrid->addWidget(m_friendsTreeWidget, 1, 0);
    m_stackedWidget->addWidget(friendsPage);

    auto* noDataPage = new QWidget(m_stackedWidget);
    noDataPage->setObjectName(QStringLiteral("noDataPage"));
    auto* noDataLayout = new QVBoxLayout(noDataPage);
    noDataLayout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(noDataPage);
    frame->setObjectName(QStringLiteral("frameNoColleague"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setSpacing(10);
    frameLayout->setContentsMargins(0, 20, 0, 0);
    frameLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_labelNoFindTip = new QLabel(QStringLiteral("没有找到符合搜索条件的用户"), frame);
    m_labelNoFindTip->setObjectName(QStringLiteral("labelNoFindTip"));
    m_labelNoFindTip->setFixedHeight(30);
    m_labelNoFindTip->setAlignment(Qt::AlignCenter);
    m_labelNoFindTip->setStyleSheet(QStringLiteral(".QLabel{font: 14px;color:#222222;}"));
    frameLayout->addWidget(m_labelNoFindTip);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addItem(new QSpacerItem(172, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("label"));
    picture->setFixedSize(80, 80);
    picture->setStyleSheet(
        QStringLiteral(".QLabel{background-image:url(:/Resources/friendpage/tagmember_empty.png);}"));
    pictureRow->addWidget(picture);
    pictureRow->addItem(new QSpacerItem(172, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frameLayout->addLayout(pictureRow);
    frameLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    noDataLayout->addWidget(frame);
    m_stackedWidget->addWidget(noDataPage);
    // A stacked widget shows its first page by default, so the empty page has to be selected
    // explicitly.
    m_stackedWidget->setCurrentIndex(kNoDataPage);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(217, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pushButtonConfirm = makeButton(QStringLiteral("pushButtonConfirm"), QStringLiteral("确认"), m_form);
    m_pushButtonCancel = makeButton(QStringLiteral("pushButtonCancel"), QStringLiteral("取消"), m_form);
    buttons->addWidget(m_pushButtonConfirm);
    buttons->addWidget(m_pushButtonCancel);
    layout->addLayout(buttons);
}

void addRoomMembers::setGroupId(int groupId)
{
    m_groupId = groupId;
}

void addRoomMembers::setExcludedIds(const QStringList& ids)
{
    m_excludedIds = ids;
}

// Starts from scratch: earlier candidates and ticks are dropped, since the rows they belonged to
// will be rebuilt. Without a source for the mode nothing is requested and ShowMembers is not
// called.
void addRoomMembers::loadMembers()
{
    m_candidates.clear();
    m_selectedIds.clear();
    if (const std::optional<CandidateSource> source = pickerSourceOf(m_mode))
        loadCandidates(this, *source, m_groupId, &m_candidates, [this] { ShowMembers(QString()); });
}

void addRoomMembers::ShowMembers()
{
    ShowMembers(QString());
}

// Rebuilds the rows from m_candidates without fetching again. The filter narrows colleagues only;
// staff lists are shown whole whatever it contains.
void addRoomMembers::ShowMembers(QString filter)
{
    m_colleagueTreeWidget->clear();
    m_friendsTreeWidget->clear();

    const std::optional<CandidateSource> source = pickerSourceOf(m_mode);
    // An empty optional never equals a value, so a mode without a source fails this test and the
    // next one and adds no rows.
    if (source == CandidateSource::Colleagues) {
        for (HVUser* user : matchingColleagues(m_candidates, filter)) {
            addRow(user->getID(), colleagueRowText(*user, QStringLiteral("#999999")));
        }
    } else if (source) {
        // The row carries the id returned by storeStaffUser, not entry.userId itself, so ticked
        // and excluded ids must be read in that form. The name is escaped so that characters such
        // as < stay text.
        for (const StaffCandidate& entry : staffCandidates(m_candidates, *source))
            addRow(storeStaffUser(entry.userId, entry.organId, entry.name), PeerText::name(entry.name).toHtmlEscaped());
    }

    // Counts the rows really added, after exclusion. Three candidates that are all excluded and
    // not shown give 0 rows, and the empty page appears just as for an empty reply.
    if (m_colleagueTreeWidget->topLevelItemCount() == 0)
        m_stackedWidget->setCurrentIndex(kNoDataPage);
}

// An excluded id is either left out or, with m_showExcluded, shown ticked and disabled so the user
// sees it but cannot change it.
void addRoomMembers::addRow(const QString& id, const QString& text)
{
    const bool excluded = m_excludedIds.contains(id);
    if (excluded && !m_showExcluded)
        return;
    auto* item = new QTreeWidgetItem(m_colleagueTreeWidget);
    auto* row = new CItemWidget(1, id, text);
    if (excluded) {
        // Ticked before the connect below, so nothing emitted here can reach onSelMember and
        // excluded ids do not enter m_selectedIds.
        row->checkButton()->setChecked(true);
        row->setEnabled(false);
    }
    // The row was created without a parent; the tree takes ownership of it here and deletes it
    // when the item is cleared.
    m_colleagueTreeWidget->setItemWidget(item, 0, row);
    connect(row, &CItemWidget::sgSelectItem, this, &addRoomMembers::onSelMember);
}

// Keeps the ids unique and in the order they were ticked. A repeated tick adds nothing, and
// unticking an unknown id has no effect.
void addRoomMembers::onSelMember(QString id, bool isAdd)
{
    if (isAdd && !m_selectedIds.contains(id))
        m_selectedIds << id;
    else if (!isAdd)
        m_selectedIds.removeAll(id);
}

void addRoomMembers::on_pushButtonCancel_clicked()
{
    close();
}

void addRoomMembers::on_pushButtonConfirm_clicked()
{
    // Single choice is enforced here, not while ticking: two ticks raise the error and keep the
    // dialog open until one is removed. No tick at all is accepted, so the caller must cope with
    // an empty selectedIds().
    if (m_singleChoice && m_selectedIds.size() > 1) {
        CHVMessageBox::error(this, QStringLiteral("人数错误"), QStringLiteral("选择人数不能超过1人"));
        return;
    }
    accept();
}
