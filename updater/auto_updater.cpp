/*
 * Shows the update window and drives the whole update from the GUI thread: download, unpack, back
 * up, replace, and roll back if a file is missing from the result. The constructor prepares the
 * work folder and starts the Downloader by timer; its queued signals lead to on_download_process
 * and on_download_finished, and the latter runs the remaining steps in one long slot. delay()
 * paces these steps while still handling events, so other slots, closing included, can run in the
 * middle of them. m_abandoned and m_finished tell the interrupted code what happened meanwhile.
 * Both success and failure end in launchApp(), which starts the program again.
 */
#include "auto_updater.h"

#include "Downloader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QThread>
#include <QTimer>

namespace {

// Milliseconds at normal speed; each of these times passes through scaled() before use.
constexpr int kStartDelayMs = 1000;
constexpr int kStepPauseMs = 1200;
constexpr int kExitDelayMs = 3000;
constexpr int kCatchUpStepMs = 500;
// Percentage points the bar advances per catch-up step.
constexpr int kCatchUpPoints = 30;

QString formText(const char* text)
{
    // Gives back the source text itself when no translation is installed for it.
    return QCoreApplication::translate("auto_updaterClass", text);
}

} // namespace

auto_updater::auto_updater(UpdaterParams* params, QWidget* parent)
    : auto_updater(params, parent, Options())
{
}

auto_updater::auto_updater(UpdaterParams* params, QWidget* parent, Options options)
    : QWidget(parent, Qt::FramelessWindowHint)
    , m_params(params)
    , m_options(std::move(options))
{
    setWindowIcon(QIcon(QStringLiteral(":/Resources/updater_logo.png")));
    setupUi();
    // The filters need the widgets made by setupUi(). These three areas serve as the drag handle
    // of the frameless window.
    groupBoxMenu->installEventFilter(this);
    groupBoxTitle->installEventFilter(this);
    groupBoxContent->installEventFilter(this);

    labelTitleIcon->setStyleSheet(
        QStringLiteral(".QLabel{background-color:transparent;border:0px;border-image: url(%1);}")
            .arg(QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/logo.png")));
    // Replaces the default tip set in setupUi().
    labelTip->setText(m_params->title);

    // The folder to be updated can be redirected through the options; the logo above is read from
    // the running program's own folder regardless.
    m_appDir = m_options.appDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.appDir;
    // The time in seconds gives each run its own folder, for example up_temp_1700000000, so a
    // backup kept by an earlier run is not overwritten.
    m_workFolder = QStringLiteral("%1/up_temp_%2").arg(m_appDir).arg(QDateTime::currentSecsSinceEpoch());
    m_packagePath = m_workFolder + QStringLiteral("/up.zip");
    m_unzipFolder = m_workFolder + QStringLiteral("/unzip");
    m_backupFolder = m_workFolder + QStringLiteral("/bak");
    // The outer folder comes first, as the other two lie inside it.
    recreateFolder(m_workFolder);
    recreateFolder(m_unzipFolder);
    recreateFolder(m_backupFolder);

    const QString message = QStringLiteral("开始下载更新包...");
    label->setText(message);
    labelProgressVal->setText(QStringLiteral("0"));
    qDebug().noquote() << message;

    m_downloader = Downloader::createInstance();
    // Connected before the timer can start the transfer, so no signal is missed. The signals come
    // from the pool thread and are queued to this window's thread.
    connect(m_downloader, &Downloader::signalDownloadProcess, this, &auto_updater::on_download_process);
    connect(m_downloader, &Downloader::signalReplyFinished, this,
        [this](qlonglong code) { on_download_finished(static_cast<int>(code)); });
    connect(m_downloader, &Downloader::signalError, this, &auto_updater::on_donwload_error);
    QTimer::singleShot(scaled(kStartDelayMs), this, &auto_updater::start);
}

auto_updater::~auto_updater()
{
    // The transfer still writes into the work folder until it has ended.
    stopDownload();
    // Only after the wait: the transfer thread uses this object until run() returns.
    delete m_downloader;
    if (!m_keepBackup) {
        QDir(m_workFolder).removeRecursively();
        return;
    }
    // After a failed rollback only the package and the unpacked files go; the backup folder stays
    // for the user.
    QFile::remove(m_packagePath);
    QDir(m_unzipFolder).removeRecursively();
}

// Builds the widget tree by hand. The window holds one frame whose grid stacks the menu bar, the
// logo area, a stretching gap and the progress area in rows 0 to 3. Parents own their children, so
// nothing here is deleted by hand. Several texts set at the end are placeholders that the
// constructor replaces.
void auto_updater::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("auto_updaterClass"));
    setFixedSize(600, 372);
    setWindowTitle(formText("栖岩科技升级程序"));

    auto* gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    frameMain = new QFrame(this);
    frameMain->setObjectName(QStringLiteral("frameMain"));
    frameMain->setFrameShape(QFrame::StyledPanel);
    frameMain->setFrameShadow(QFrame::Raised);
    // The leading dot limits a style to exactly this class. Without it the rule would also reach
    // QLabel children, since QLabel derives from QFrame.
    frameMain->setStyleSheet(QStringLiteral(".QFrame{border:0px solid #d3dce6;background-color:#ffffff;}"));
    auto* gridLayout2 = new QGridLayout(frameMain);
    gridLayout2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout2->setSpacing(0);
    gridLayout2->setContentsMargins(0, 0, 0, 0);

    groupBoxMenu = new QFrame(frameMain);
    groupBoxMenu->setObjectName(QStringLiteral("groupBoxMenu"));
    groupBoxMenu->setFixedHeight(26);
    groupBoxMenu->setStyleSheet(QStringLiteral(".QFrame{border:0px;background:transparent;}"));
    auto* gridLayoutMenu = new QGridLayout(groupBoxMenu);
    gridLayoutMenu->setObjectName(QStringLiteral("gridLayoutMenu"));
    gridLayoutMenu->setSpacing(0);
    gridLayoutMenu->setContentsMargins(10, 0, 0, 0);
    labelTitle = new QLabel(groupBoxMenu);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setStyleSheet(QStringLiteral(".QLabel{font:16px \"黑体\";color:#222222;background-color:transparent;}"));
    gridLayoutMenu->addWidget(labelTitle, 0, 0);
    gridLayoutMenu->addItem(new QSpacerItem(279, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1, 1, 2);
    pushButtonMin = new QPushButton(groupBoxMenu);
    pushButtonMin->setObjectName(QStringLiteral("pushButtonMin"));
    pushButtonMin->setFixedSize(36, 26);
    pushButtonMin->setCursor(Qt::PointingHandCursor);
    pushButtonMin->setStyleSheet(QStringLiteral(
        "QPushButton{background:transparent;border-image:url(:/Resources/min1.png);}"
        "QPushButton:hover{border-image:url(:/Resources/min2.png);}"
        "QPushButton:pressed{border-image:url(:/Resources/min3.png);}"));
    gridLayoutMenu->addWidget(pushButtonMin, 0, 4);
    pushButtonClose = new QPushButton(groupBoxMenu);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(36, 26);
    pushButtonClose->setCursor(Qt::PointingHandCursor);
    pushButtonClose->setStyleSheet(QStringLiteral(
        "QPushButton{background:transparent;border-image:url(:/Resources/X1.png);}"
        "QPushButton:hover{border-image:url(:/Resources/X2.png);}"
        "QPushButton:pressed{border-image:url(:/Resources/X3.png);}"));
    gridLayoutMenu->addWidget(pushButtonClose, 0, 5);
    gridLayout2->addWidget(groupBoxMenu, 0, 0);

    groupBoxTitle = new QGroupBox(frameMain);
    groupBoxTitle->setObjectName(QStringLiteral("groupBoxTitle"));
    // Exactly filled by its contents: 70 top margin, 45 icon, 20 spacing and 20 tip make 155.
    // Changing one of them means changing this height too.
    groupBoxTitle->setFixedHeight(155);
    groupBoxTitle->setStyleSheet(QStringLiteral(".QGroupBox{border:0px;background:transparent;}"));
    auto* gridLayoutTitle = new QGridLayout(groupBoxTitle);
    gridLayoutTitle->setObjectName(QStringLiteral("gridLayoutTitle"));
    gridLayoutTitle->setHorizontalSpacing(0);
    gridLayoutTitle->setVerticalSpacing(20);
    gridLayoutTitle->setContentsMargins(0, 70, 0, 0);
    gridLayoutTitle->addItem(new QSpacerItem(56, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    labelTitleIcon = new QLabel(groupBoxTitle);
    labelTitleIcon->setObjectName(QStringLiteral("labelTitleIcon"));
    labelTitleIcon->setFixedSize(191, 45);
    gridLayoutTitle->addWidget(labelTitleIcon, 0, 1);
    gridLayoutTitle->addItem(new QSpacerItem(56, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    labelTip = new QLabel(groupBoxTitle);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setFixedHeight(20);
    labelTip->setAlignment(Qt::AlignCenter);
    // The title comes from the command line: never read as markup.
    labelTip->setTextFormat(Qt::PlainText);
    labelTip->setStyleSheet(QStringLiteral(
        ".QLabel{border:0px; background-color:transparent; color:#999999;font:18px \"黑体\";}"));
    gridLayoutTitle->addWidget(labelTip, 1, 0, 1, 3);
    gridLayout2->addWidget(groupBoxTitle, 1, 0);

    gridLayout2->addItem(new QSpacerItem(20, 90, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);

    groupBoxContent = new QGroupBox(frameMain);
    groupBoxContent->setObjectName(QStringLiteral("groupBoxContent"));
    groupBoxContent->setStyleSheet(QStringLiteral(".QGroupBox{border:0px;background:transparent;}"));
    auto* gridLayout3 = new QGridLayout(groupBoxContent);
    gridLayout3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout3->setSpacing(10);
    gridLayout3->setContentsMargins(46, 0, 46, 45);
    label = new QLabel(groupBoxContent);
    label->setObjectName(QStringLiteral("label"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral(".QLabel{font:bold 14px \"黑体\";color:#666666;background:transparent;}"));
    gridLayout3->addWidget(label, 0, 0);
    progressBar = new QProgressBar(groupBoxContent);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // The window's 600 less two margins of 46 leaves 508; the bar takes 460 and the spacing 10, so
    // 38 remain for the number beside it.
    progressBar->setFixedSize(460, 16);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar{border:none;border-radius:2px;background:#e8e8e8;}"
        "QProgressBar::chunk{border:none;border-radius:2px;background:#29a1f7;}"));
    gridLayout3->addWidget(progressBar, 1, 0);
    labelProgressVal = new QLabel(groupBoxContent);
    labelProgressVal->setObjectName(QStringLiteral("labelProgressVal"));
    labelProgressVal->setMaximumWidth(40);
    labelProgressVal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelProgressVal->setStyleSheet(
        QStringLiteral(".QLabel{font:bold 16px \"黑体\";color:#29a1f7;background:transparent;}"));
    gridLayout3->addWidget(labelProgressVal, 1, 1);
    gridLayout2->addWidget(groupBoxContent, 3, 0);

    gridLayout->addWidget(frameMain, 0, 0);

    pushButtonClose->setToolTip(formText("关闭"));
    pushButtonMin->setToolTip(formText("最小化"));
    labelTitle->setText(formText("系统升级"));
    labelTip->setText(formText("要想生意好，就用汇言"));
    label->setText(formText("正在加载……"));
    labelProgressVal->setText(formText("0%"));

    // The slots follow the on_object_signal naming, but connectSlotsByName() is not called here.
    // Adding it would run them twice per click.
    connect(pushButtonMin, &QPushButton::clicked, this, &auto_updater::on_pushButtonMin_clicked);
    connect(pushButtonClose, &QPushButton::clicked, this, &auto_updater::on_pushButtonClose_clicked);
}

int auto_updater::scaled(int ms) const
{
    // A timeScale of 0.5 turns 1000 ms into 500; 0 removes the pauses, and a negative factor is
    // held at 0.
    return qMax(0, static_cast<int>(ms * m_options.timeScale));
}

void auto_updater::start()
{
    // The window may have been closed during the start delay, and a transfer begun now would have
    // nobody to stop it but the destructor.
    if (m_abandoned)
        return;
    m_downloader->start(m_params->url, m_packagePath);
}

void auto_updater::launchApp()
{
    // The path was checked at startup, but the update may have changed the folder since. The
    // argument is passed on every start from here, after a failed update too.
    if (!m_abandoned && QFileInfo(m_params->appPath).isFile())
        QProcess::startDetached(m_params->appPath, { QStringLiteral("skip_update") });
    if (m_options.quit)
        m_options.quit(0);
    else
        QCoreApplication::exit(0);
}

void auto_updater::on_download_process(qlonglong now, qlonglong total)
{
    int percent = 0;
    // An unknown total counts as 0 percent; the double factor keeps the fraction until the cast.
    if (total > 0)
        percent = static_cast<int>(now * 100.0 / total);
    percent = qBound(0, percent, 100);
    if (percent <= m_lastPercent)
        return;
    const int old = m_lastPercent;
    // Stored before the loop, because delay() handles events and can enter this slot again; the
    // inner call then compares with the new mark.
    m_lastPercent = percent;
    // A large jump is shown in stages. From 10 to 75 there are 65 / 30 = 2 steps: the bar shows
    // 10, then 40, and after the loop 75.
    const int steps = (percent - old) / kCatchUpPoints;
    int value = old;
    for (int i = 0; i < steps; ++i) {
        progressBar->setValue(value);
        labelProgressVal->setText(QString::number(value));
        delay(kCatchUpStepMs);
        // The transfer ended meanwhile: its handler owns the display now.
        if (m_finished || m_abandoned)
            return;
        value += kCatchUpPoints;
    }
    progressBar->setValue(percent);
    labelProgressVal->setText(QString::number(percent));
}

// Carries out everything after the transfer. The code argument goes unused: Downloader removes the
// file on any error, so the package's presence tells the outcome. Each delay() can let the close
// button in, hence the checks of m_abandoned before each stage up to the replacement.
void auto_updater::on_download_finished(int)
{
    // Set before anything else, so an on_download_process() waiting in its delay() leaves the
    // display alone when it resumes.
    m_finished = true;
    progressBar->setValue(100);
    labelProgressVal->setText(QStringLiteral("100"));
    if (m_abandoned)
        return;
    if (!QFileInfo(m_packagePath).isFile()) {
        showMessage(QStringLiteral("下载失败!"), true);
        return;
    }
    showMessage(QStringLiteral("下载完成!"), false);
    delay(kStepPauseMs);
    showMessage(QStringLiteral("开始解压升级包..."), false);
    delay(kStepPauseMs);
    // Nothing of the program's folder has been touched so far.
    if (m_abandoned)
        return;

    const QStringList unpacked = unzipPackage(m_packagePath, m_unzipFolder);
    // The list may name folders too. Only regular files are counted, because this number is later
    // compared with the files replaced.
    int fileCount = 0;
    for (const QString& path : unpacked)
        fileCount += QFileInfo(path).isFile() ? 1 : 0;
    if (fileCount == 0) {
        showMessage(QStringLiteral("解压升级包失败!"), true);
        return;
    }

    delay(kStepPauseMs);
    showMessage(QStringLiteral("开始备份文件..."), false);
    delay(kStepPauseMs);
    if (m_abandoned)
        return;
    QMap<QString, QString> backups;
    QString error;
    // Has to succeed before updateFiles() runs, as rollbackFiles() works from the map filled here.
    if (!backupFiles(m_backupFolder, m_unzipFolder, m_appDir, unpacked, backups, &error)) {
        showMessage(QStringLiteral("备份文件失败:") + error, true);
        return;
    }

    delay(kStepPauseMs);
    showMessage(QStringLiteral("开始更新文件..."), false);
    delay(kStepPauseMs);
    if (m_abandoned)
        return;
    // From here on the program's folder changes: the procedure runs to its
    // end (or its rollback) even when the window is closed meanwhile.
    QStringList updated;
    QStringList createdFolders;
    updateFiles(m_unzipFolder, m_appDir, updated, &createdFolders);
    // Every unpacked file has to be in the list: with 12 files and 11 updated, the rollback
    // follows.
    if (updated.size() == fileCount) {
        showMessage(QStringLiteral("更新成功!"), true);
        return;
    }
    showMessage(QStringLiteral("更新文件失败, 回退..."), false);
    delay(kStepPauseMs);
    // Gets the replaced files and the new folders as well as the backups, since files without an
    // earlier version have no backup to put back.
    if (rollbackFiles(backups, updated, createdFolders)) {
        showMessage(QStringLiteral("回退完成"), true);
        return;
    }
    // The backups are the only copies of what could not be put back.
    m_keepBackup = true;
    showMessage(QStringLiteral("回退失败! 备份文件保留在: ") + QDir::toNativeSeparators(m_backupFolder), true);
}

void auto_updater::on_donwload_error()
{
    showMessage(QStringLiteral("下载失败!"), true);
}

// Shows and logs a step. A final message also begins the way out: a pause of 1200 ms, the exit
// text, then launchApp() 3000 ms later, about 4.2 s in all at normal speed. It returns before the
// program is started, so callers only have to return after it.
void auto_updater::showMessage(const QString& message, bool final)
{
    label->setText(message);
    qDebug().noquote() << message;
    if (!final || m_abandoned)
        return;
    delay(kStepPauseMs);
    if (m_abandoned)
        return;
    label->setText(QStringLiteral("正在退出升级程序..."));
    // A timer instead of another delay() lets the calling slot unwind before the program is
    // started.
    QTimer::singleShot(scaled(kExitDelayMs), this, &auto_updater::launchApp);
}

// Waits without freezing the window. Because events are handled meanwhile, any slot may run before
// this returns, so callers have to check their state again afterwards. Closing the window ends the
// wait early, and a scaled time of 0 returns without handling any event.
void auto_updater::delay(int ms)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 wait = scaled(ms);
    while (clock.elapsed() < wait && !m_abandoned) {
        // AllEvents includes user input, which keeps the close button and dragging alive during a
        // pause.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        // processEvents returns at once when nothing is pending.
        QThread::msleep(static_cast<unsigned long>(qBound<qint64>(0, wait - clock.elapsed(), 10)));
    }
}

void auto_updater::on_pushButtonMin_clicked()
{
    setWindowState(Qt::WindowMinimized);
}

void auto_updater::on_pushButtonClose_clicked()
{
    // Set before the wait below, so finished or progress signals still queued from the transfer
    // find it and do nothing further.
    m_abandoned = true;
    stopDownload();
    if (m_options.quit)
        m_options.quit(0);
    else
        QCoreApplication::exit(0);
}

void auto_updater::stopDownload()
{
    // The order matters: the transfer ends at a callback that sees the cleared instance, and
    // waiting first would last for the whole download. A second call, from the destructor after
    // the close button, returns at once.
    Downloader::stop();
    if (m_downloader)
        m_downloader->wait();
}

void auto_updater::closeEvent(QCloseEvent* event)
{
    // Closed by the system (Alt+F4): the same as the close button.
    event->ignore();
    // A repeated close request while the program is already leaving is only ignored.
    if (!m_abandoned)
        on_pushButtonClose_clicked();
}

bool auto_updater::event(QEvent* event)
{
    // Sent when the window gets a native handle or a new one, so the shadow is attached again
    // whenever Qt recreates the window.
    if (event->type() == QEvent::WinIdChange) {
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(11);
        m_shadow.SetPosition(0, 2);
    }
    return QWidget::event(event);
}

bool auto_updater::eventFilter(QObject* watched, QEvent* event)
{
    const bool area = watched == groupBoxMenu || watched == groupBoxTitle || watched == groupBoxContent;
    if (!area)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        // Keeps the grip point inside the window. With the window at (100, 100) and a press at
        // (150, 110) the offset is (50, 10); moving the mouse to (200, 130) then puts the window
        // at (150, 120).
        m_dragX = mouse->globalPos().x() - pos().x();
        m_dragY = mouse->globalPos().y() - pos().y();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves count only after a left press in one of these areas; others go on to the base
        // class.
        if (!m_dragging || mouse->buttons() == Qt::NoButton)
            break;
        QPoint target(mouse->globalPos().x() - m_dragX, mouse->globalPos().y() - m_dragY);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            if (!available.contains(target)) {
                // Only the left and top edges hold the window back: with an available area
                // starting at (0, 30), a target of (-20, 10) becomes (0, 30).
                target.setX(qMax(target.x(), available.left()));
                target.setY(qMax(target.y(), available.top()));
            }
        }
        move(target);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
