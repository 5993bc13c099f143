// The launcher against stub program modules: exit codes of its failures, the
// argument list main gets, where the module is loaded from; launcher programs
// built with other strings; the program module's side of the appended record.
#include "AppStartup.h"
#include "Launcher.h"
#include "ProgramStrings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Exercises the launcher in two ways: most tests call Launcher::run inside the test process, and
// one starts built launcher programs as child processes. The tests share a temporary folder that
// stands in for the launcher's own, plus the STUB_RECORD and STUB_RESULT environment variables,
// and init resets these before each test and data row. For the in-process tests, place copies a
// stub into that folder, launch builds the argument list and calls run, and readRecord parses what
// the stub's main wrote. The module has to be placed before launch, and the record means something
// only after launch returns.
struct Record
{
    QString loadedFrom;
    QList<QByteArray> args;
    bool terminated = false;
};

// What the stub module wrote: its path, the count, each argument as length
// and bytes, whether the list ended in a null pointer.
Record readRecord(const QString& path)
{
    Record record;
    QFile file(path);
    // If main never ran there is no file, and the caller gets an empty record with terminated
    // false.
    if (!file.open(QIODevice::ReadOnly))
        return record;
    const QByteArray data = file.readAll();
    int pos = data.indexOf('\n');
    record.loadedFrom = QString::fromUtf8(data.left(pos));
    int next = data.indexOf('\n', pos + 1);
    // The count is the text between the first and second newlines, so the search for next has to
    // start after pos.
    const int count = data.mid(pos + 1, next - pos - 1).toInt();
    pos = next + 1;
    for (int i = 0; i < count; ++i) {
        const int colon = data.indexOf(':', pos);
        const int length = data.mid(pos, colon - pos).toInt();
        record.args << data.mid(colon + 1, length);
        // Skips the colon, the bytes and the closing newline. For "5:extra" starting at 20, the
        // colon is at 21, the bytes fill 22 to 26, the newline is at 27 and the next entry starts
        // at 21 + 1 + 5 + 1 = 28. Going by length lets an argument contain colons or newlines
        // itself.
        pos = colon + 1 + length + 1;
    }
    // The test has to be startsWith: "unterminated" also contains the word "terminated".
    record.terminated = data.mid(pos).startsWith("terminated");
    return record;
}

struct Failure
{
    std::string message;
    std::string detail;
};

} // namespace

class TstLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void failuresEndWithTheirCodes_data();
    void failuresEndWithTheirCodes();
    void argumentsPassUnchangedWithIdentityAppended_data();
    void argumentsPassUnchangedWithIdentityAppended();
    void moduleComesFromBesideThenBin_data();
    void moduleComesFromBesideThenBin();
    void longModuleNameIsCut();
    void launcherProgramsReportFailures_data();
    void launcherProgramsReportFailures();
    void moduleTakesIdentityFromTheAppendedRecord();
    void restartsThroughTheLauncherKeepTheirLength();

private:
    // Copies a stub into the fake launcher folder under the given relative name.
    bool place(const QString& stub, const QString& relative);
    // Returns what run returns. A failure passed in is written only when run reports a message, so
    // a default one that stays empty means nothing was reported.
    int launch(const QByteArrayList& args, const Launcher::Strings& strings, Failure* failure = nullptr);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_recordFile;
};

void TstLauncher::init()
{
    // Assigning the new folder destroys the previous QTemporaryDir, which removes its files, so no
    // module or record is left over from an earlier row.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_recordFile = m_dir->filePath(QStringLiteral("record"));
    qputenv("STUB_RECORD", QFile::encodeName(m_recordFile));
    // One test sets this to 37; left in place, it would break the later tests that expect 0.
    qunsetenv("STUB_RESULT");
}

bool TstLauncher::place(const QString& stub, const QString& relative)
{
    const QString target = m_dir->filePath(relative);
    // Needed for targets such as "bin/libquorvel.so", because QFile::copy does not create folders.
    // The copy also returns false if the target already exists, so a name can be placed once per
    // test.
    QDir().mkpath(QFileInfo(target).absolutePath());
    return QFile::copy(stub, target);
}

int TstLauncher::launch(const QByteArrayList& args, const Launcher::Strings& strings, Failure* failure)
{
    // main takes writable char pointers, so they point into this copy. The loop below goes by
    // reference for the same reason, and storage must outlive the call to run.
    QByteArrayList storage = args;
    std::vector<char*> argv;
    for (QByteArray& arg : storage)
        argv.push_back(arg.data());
    // Ends the list as main expects. The count given to run comes from args.size() and leaves this
    // entry out.
    argv.push_back(nullptr);
    // No file named starter is created here; the path just makes the temporary folder the place
    // where the module is looked for.
    const std::string ownPath = QFile::encodeName(m_dir->filePath(QStringLiteral("starter"))).toStdString();
    return Launcher::run(static_cast<int>(args.size()), argv.data(), ownPath, strings,
        [failure](const std::string& message, const std::string& detail) {
            if (failure)
                *failure = { message, detail };
        });
}

void TstLauncher::failuresEndWithTheirCodes_data()
{
    QTest::addColumn<QString>("stub");
    QTest::addColumn<QString>("moduleName");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("no module name") << QString() << QString() << -1 << QStringLiteral("启动失败：缺少启动模块参数");
    QTest::newRow("no such module") << QString() << QStringLiteral("libquorvel.so") << -2
                                    << QStringLiteral("启动失败：加载模块libquorvel.so出错");
    // "text" is not a path but a mark that tells the test body to write a plain text file under
    // the module's name.
    QTest::newRow("not a module") << QStringLiteral("text") << QStringLiteral("libquorvel.so") << -2
                                  << QStringLiteral("启动失败：加载模块libquorvel.so出错");
    QTest::newRow("no main") << QStringLiteral(STUB_NOMAIN_MODULE) << QStringLiteral("libquorvel.so") << -3
                             << QStringLiteral("启动失败：获取模块入口函数出错");
    // An exception is main's own failure: no message, only the code.
    QTest::newRow("main throws") << QStringLiteral(STUB_THROWS_MODULE) << QStringLiteral("libquorvel.so") << -3
                                 << QString();
}

void TstLauncher::failuresEndWithTheirCodes()
{
    QFETCH(QString, stub);
    QFETCH(QString, moduleName);
    QFETCH(int, code);
    QFETCH(QString, message);

    if (stub == QLatin1String("text")) {
        QFile file(m_dir->filePath(moduleName));
        // The file is closed when this block ends, so its content is on disk before launch tries
        // to load it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a shared object\n");
    } else if (!stub.isEmpty()) {
        QVERIFY(place(stub, moduleName));
    }
    Failure failure;
    QCOMPARE(launch({ "starter" }, { moduleName.toStdString(), "{'AppCode':'PZE'}" }, &failure), code);
    // A missing main and a throwing main both give -3, so the message is what tells them apart:
    // the throwing row expects none.
    QCOMPARE(QString::fromStdString(failure.message), message);
    if (code == -2 && stub == QLatin1String("text"))
        QVERIFY(!failure.detail.empty()); // the loader's reason goes to standard error
}

void TstLauncher::argumentsPassUnchangedWithIdentityAppended_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("identity");

    // The launcher's own compiled-in record, byte for byte.
    const QByteArray own = programString(10001).toUtf8();
    QTest::newRow("program only") << QByteArrayList { "/opt/app/starter" } << own;
    // An empty word, a space, a tab, non-ASCII text and a bar would each show up any splitting,
    // joining or dropping of arguments.
    QTest::newRow("arguments kept in order")
        << QByteArrayList { "/opt/app/starter", "skip_update", "", "两 个\tword", "restart|x" } << own;
    QTest::newRow("no identity: the list unchanged")
        << QByteArrayList { "/opt/app/starter", "logout" } << QByteArray();
    // This character takes three bytes in UTF-8, so the 1200 make 3600 bytes and the 999 kept make
    // 2997. A cut counted in bytes would give a different result.
    QTest::newRow("identity cut to 999 characters")
        << QByteArrayList { "/opt/app/starter" } << QString(1200, QChar(0x9009)).toUtf8();
}

void TstLauncher::argumentsPassUnchangedWithIdentityAppended()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, identity);

    QVERIFY(place(QStringLiteral(STUB_MODULE), QStringLiteral("libquorvel.so")));
    // An unusual value shows that the result of main comes back through run, not a default 0.
    qputenv("STUB_RESULT", "37");
    QCOMPARE(launch(args, { "libquorvel.so", identity.toStdString() }), 37);

    QByteArrayList expected = args;
    // Cuts after decoding, so the limit counts characters; an empty identity adds no argument at
    // all, not an empty one.
    if (!identity.isEmpty())
        expected << QString::fromUtf8(identity).left(999).toUtf8();
    const Record record = readRecord(m_recordFile);
    QCOMPARE(record.args, expected);
    QVERIFY(record.terminated);
    // The marker is only there while main runs.
    QVERIFY(!quorvel_launcher_identity);
}

void TstLauncher::moduleComesFromBesideThenBin_data()
{
    QTest::addColumn<QStringList>("placed");
    QTest::addColumn<QString>("loadedFrom");

    QTest::newRow("beside, no bin folder") << QStringList { "libquorvel.so" } << "libquorvel.so";
    QTest::newRow("bin only") << QStringList { "bin/libquorvel.so" } << "bin/libquorvel.so";
    QTest::newRow("both: beside wins") << QStringList { "libquorvel.so", "bin/libquorvel.so" } << "libquorvel.so";
}

void TstLauncher::moduleComesFromBesideThenBin()
{
    QFETCH(QStringList, placed);
    QFETCH(QString, loadedFrom);

    for (const QString& relative : placed)
        QVERIFY(place(QStringLiteral(STUB_MODULE), relative));
    QCOMPARE(launch({ "starter" }, { "libquorvel.so", "{}" }), 0);
    // The copies in both places are identical and return 0, so only the path the stub recorded
    // shows which one was loaded.
    QCOMPARE(readRecord(m_recordFile).loadedFrom, m_dir->filePath(loadedFrom));
}

void TstLauncher::longModuleNameIsCut()
{
    // The name's buffer holds 99 characters: the module is found under the cut name.
    const QString longName = QStringLiteral("lib") + QString(96, QLatin1Char('q')) + QStringLiteral(".so");
    QCOMPARE(longName.size(), 102);
    // 3 + 96 + 3 makes 102 characters; the first 99 are "lib" and the 96 letters, so the file on
    // disk has no ".so" ending.
    const QString cut = longName.left(99);
    QVERIFY(place(QStringLiteral(STUB_MODULE), cut));
    QCOMPARE(launch({ "starter" }, { longName.toStdString(), "{}" }), 0);
    QCOMPARE(readRecord(m_recordFile).loadedFrom, m_dir->filePath(cut));

    // Characters, not bytes, and never half of one.
    QCOMPARE(Launcher::cutUtf8("任选购ab", 2), std::string("任选"));
    // Each of these characters takes three bytes: two fit in 7 bytes as 6, and a third would need
    // 9, so the spare byte is dropped.
    QCOMPARE(Launcher::cutUtf8Bytes("启动失败", 7), std::string("启动"));
}

void TstLauncher::launcherProgramsReportFailures_data()
{
    QTest::addColumn<QString>("program");
    // A process exit status keeps the low eight bits, so run's -1 is seen here as 255 and its -2
    // as 254.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // A launcher built with an empty module name.
    QTest::newRow("empty module name") << QStringLiteral(NONAME_LAUNCHER) << 255
                                       << QStringLiteral("启动失败：缺少启动模块参数");
    // The real launcher copied into a folder without its module.
    QTest::newRow("module missing") << QStringLiteral(STARTER_PROGRAM) << 254
                                    << QStringLiteral("启动失败：加载模块libquorvel.so出错");
}

void TstLauncher::launcherProgramsReportFailures()
{
    QFETCH(QString, program);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QString copy = m_dir->filePath(QStringLiteral("starter"));
    // Running a copy from the temporary folder keeps the launcher away from any module lying
    // beside the built program.
    QVERIFY(QFile::copy(program, copy));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // no box to wait on
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(copy, { QStringLiteral("skip_update") });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), code);
    QVERIFY2(QString::fromUtf8(process.readAllStandardError()).contains(message), qPrintable(message));
}

void TstLauncher::moduleTakesIdentityFromTheAppendedRecord()
{
    QByteArray program("/opt/app/starter");
    QByteArray word("skip_update");
    QByteArray record("{'AppCode':'PZE'}");
    char* argv[] = { program.data(), word.data(), record.data(), nullptr };

    // Started directly: no record, the list stays.
    int argc = 3;
    QVERIFY(takeLauncherIdentity(argc, argv, nullptr).isNull());
    QCOMPARE(argc, 3);
    // A record the launcher did not append as the last argument is an argument.
    QVERIFY(takeLauncherIdentity(argc, argv, "{'AppCode':'XYZ'}").isNull());
    QCOMPARE(argc, 3);
    // Through the launcher: the record is the identity and no argument.
    QCOMPARE(takeLauncherIdentity(argc, argv, record.constData()), QStringLiteral("{'AppCode':'PZE'}"));
    QCOMPARE(argc, 2);
}

void TstLauncher::restartsThroughTheLauncherKeepTheirLength()
{
    // The program restarts the launcher with its own arguments; the launcher
    // appends its record again, and the next run takes it off again.
    QVERIFY(place(QStringLiteral(STUB_MODULE), QStringLiteral("libquorvel.so")));
    const QByteArray identity = programString(10001).toUtf8();
    QByteArrayList args { "/opt/app/starter", "extra" };
    // -1 marks that no round has been measured yet; the first round sets the length and the other
    // two must match it.
    int firstLength = -1;
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(launch(args, { "libquorvel.so", identity.toStdString() }), 0);
        QList<QByteArray> got = readRecord(m_recordFile).args;
        std::vector<char*> argv;
        for (QByteArray& arg : got)
            argv.push_back(arg.data());
        int argc = static_cast<int>(argv.size());
        QCOMPARE(takeLauncherIdentity(argc, argv.data(), identity.constData()), QString::fromUtf8(identity));
        QStringList programArgs;
        // argc was lowered by takeLauncherIdentity just above, so this loop stops before the
        // record and the restart list is built without it.
        for (int i = 0; i < argc; ++i)
            programArgs << QString::fromUtf8(argv[static_cast<size_t>(i)]);
        const QStringList restart = makeRestartArgs(programArgs, RestartMode::Logout);
        QVERIFY(!restart.contains(QString::fromUtf8(identity)));
        if (firstLength < 0)
            firstLength = restart.size();
        QCOMPARE(restart.size(), firstLength);
        // The restart list goes behind the program path to form the next round's input. If the
        // record or the path stayed in that list, it would grow with each round and the size check
        // would fail.
        args = QByteArrayList { "/opt/app/starter" };
        for (const QString& arg : restart)
            args << arg.toUtf8();
    }
}

// Creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TstLauncher)
#include "tst_launcher.moc"
