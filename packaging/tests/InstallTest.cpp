// cmake --install of this build into a temporary prefix: what goes where, and the installed program
// started from the prefix moved elsewhere, through its first run to its main window with a fresh
// home folder. The build tree is hidden from the program where a private mount namespace can be
// had, and in any case none of the files it has mapped or open may lie in the source tree.
#include "platform/core/InstallManifest.h"
#include "testsupport/ProgramInstallation.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString buildDir = QStringLiteral(ZEREDIRA_BUILD_DIR);
const QString programDir = QStringLiteral(INSTALL_PROGRAM_DIR);
const QString command = QStringLiteral(INSTALL_BINDIR "/havelmoor-zeredira");

// Runs a tool to its end; its output on failure.
bool run(const QString& program, const QStringList& arguments, QString& output) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(120000);
    output = QString::fromLocal8Bit(tool.readAll());
    return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool install(const QString& prefix, const QString& component = {}) {
    QStringList arguments{QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), prefix};
    if (!component.isEmpty())
        arguments << QStringLiteral("--component") << component;
    QString output;
    const bool done = run(QStringLiteral(ZEREDIRA_CMAKE), arguments, output);
    EXPECT_TRUE(done) << output.toStdString();
    return done;
}

// Files and links below the folder, relative to it, sorted.
QStringList filesBelow(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// The variables the program may see: nothing of the tests' own environment but what the sanitizer
// builds need, and the test UI script plugin from a folder outside the build tree.
QProcessEnvironment freshEnvironment(const QString& home, const QString& pluginRoot) {
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const QString& name : outer.keys()) {
        if (name == QLatin1String("PATH") || name.endsWith(QLatin1String("SAN_OPTIONS")))
            environment.insert(name, outer.value(name));
    }
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    using testsupport::ProgramInstallation;
    for (const auto& [name, value] : ProgramInstallation::uiDriving(pluginRoot))
        environment.insert(name, value);
    for (const auto& [name, value] : ProgramInstallation::login(QStringLiteral("cancel")))
        environment.insert(name, value);
    return environment;
}

// True when this process may mount over the build tree in a mount namespace of the program's own.
bool canHideBuildTree() {
    QString output;
    return run(QStringLiteral("unshare"),
               {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"),
                QStringLiteral("tmpfs"), buildDir},
               output);
}

// The files the running program has mapped and open.
QStringList pathsInUse(qint64 pid) {
    QStringList paths;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            paths << QString::fromLocal8Bit(line.mid(slash));
    }
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        paths << QFileInfo(fds.filePath(fd)).symLinkTarget();
    paths.removeDuplicates();
    return paths;
}

TEST(Install, PutsEachComponentWhereTheProgramAndTheSystemLook) {
    const struct {
        const char* component;
        QStringList files;
    } cases[] = {
        {"",
         {command, programDir + "/libHW2Driver.so", programDir + "/libhmoordrv.so", programDir + "/uploader",
          INSTALL_DATADIR "/applications/havelmoor-zeredira.desktop",
          INSTALL_DATADIR "/icons/hicolor/scalable/apps/havelmoor-zeredira.svg",
          INSTALL_DATADIR "/man/man1/havelmoor-zeredira.1.gz",
          INSTALL_DATADIR "/doc/havelmoor-zeredira/copyright",
          INSTALL_DATADIR "/doc/havelmoor-zeredira/changelog.Debian.gz",
          "lib/udev/rules.d/70-havelmoor-zeredira.rules"}},
        {"simulators",
         {programDir + "/simulators/analysis-service", programDir + "/simulators/hmoor-sim",
          programDir + "/simulators/hw2-simulator",
          INSTALL_DATADIR "/havelmoor-zeredira/simulators/sample-data.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        QTemporaryDir prefix;
        ASSERT_TRUE(install(prefix.path(), QString::fromLatin1(c.component)));
        QStringList expected = c.files;
        expected.sort();
        EXPECT_EQ(filesBelow(prefix.path()), expected);
    }

    QTemporaryDir prefix;
    ASSERT_TRUE(install(prefix.path()));
    // The command is a relative link to the program; the desktop entry starts the command and
    // shows the installed picture.
    const QFileInfo link(prefix.filePath(command));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_FALSE(QFile::symLinkTarget(link.filePath()).isEmpty());
    EXPECT_EQ(canonical(link.filePath()), canonical(prefix.filePath(programDir + "/uploader")));
    QFile desktop(prefix.filePath(INSTALL_DATADIR "/applications/havelmoor-zeredira.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    EXPECT_TRUE(entry.contains("\nExec=" + QFileInfo(command).fileName() + "\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=havelmoor-zeredira\n")) << entry.toStdString();
}

TEST(Install, ProgramStartsFromAMovedPrefixThroughItsFirstRunWithoutTheBuildTree) {
    QTemporaryDir work;
    ASSERT_TRUE(install(work.filePath(QStringLiteral("staged"))));
    // Moved as a whole: the program finds its pieces relative to itself.
    ASSERT_TRUE(
        QDir().rename(work.filePath(QStringLiteral("staged")), work.filePath(QStringLiteral("moved"))));
    const QString prefix = work.filePath(QStringLiteral("moved"));
    const QString home = work.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));

    const QString pluginRoot =
        testsupport::ProgramInstallation::copyUiScriptPlugin(work.filePath(QStringLiteral("plugins")));
    ASSERT_FALSE(pluginRoot.isEmpty());

    QProcess program;
    program.setProcessEnvironment(freshEnvironment(home, pluginRoot));
    program.setReadChannel(QProcess::StandardError);
    if (canHideBuildTree()) {
        program.setProgram(QStringLiteral("unshare"));
        program.setArguments({QStringLiteral("--mount"), QStringLiteral("--propagation"),
                              QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount -t tmpfs tmpfs \"$1\" && shift && exec \"$@\""),
                              QStringLiteral("hide-build-tree"), buildDir, prefix + u'/' + command});
    } else {
        std::printf("No private mount namespace here: the build tree stays visible to the program.\n");
        program.setProgram(prefix + u'/' + command);
    }
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    QByteArray errors;
    const bool mainWindow =
        testsupport::ProgramInstallation::waitForError(program, QStringLiteral("Main window:"), errors);
    const QStringList inUse = mainWindow ? pathsInUse(program.processId()) : QStringList();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(60000));
    errors += program.readAllStandardError();
    ASSERT_TRUE(mainWindow) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();

    // The first run's questions, answered by their presets.
    EXPECT_TRUE(errors.contains("[Havelmoor Zeredira] Select language")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Login: cancelled")) << errors.toStdString();
    const QString installedProgramDir = canonical(prefix + u'/' + programDir);
    for (const QString& library : {QStringLiteral("libHW2Driver.so"), QStringLiteral("libhmoordrv.so")})
        EXPECT_TRUE(inUse.contains(installedProgramDir + u'/' + library)) << library.toStdString();
    const QString sourceDir = canonical(QStringLiteral(ZEREDIRA_SOURCE_TREE));
    for (const QString& path : inUse)
        EXPECT_FALSE(path.startsWith(sourceDir + u'/')) << path.toStdString();

    // What the first run made in the fresh state folder.
    const QString state = home + QStringLiteral("/.local/share/havelmoor-zeredira");
    const auto manifest = InstallManifest::read(state + QStringLiteral("/install.ini"));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->installDirectory, installedProgramDir);
    EXPECT_EQ(manifest->version, QStringLiteral(ZEREDIRA_VERSION_TEXT));
    EXPECT_TRUE(QFileInfo(state + QStringLiteral("/Data/havelmoor.ib")).isFile());
}

} // namespace
