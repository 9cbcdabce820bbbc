/*
 * Checks how the program picks its application folder. Per these rows, it uses the executable's
 * own folder only when that folder exists, is a folder, the user may write to it and it is not a
 * system folder; otherwise it uses the home folder. The rule table builds each candidate in a
 * fresh temporary folder and passes it, with a temporary home, to applicationFolderFor. A second
 * table feeds isSystemFolder raw paths, including ones with dots or look-alike prefixes. The last
 * test checks applicationFolder itself against the same rule on this test program's folder.
 */
#include "platform/ApplicationFolder.h"

#include <QtTest>

class TestApplicationFolder : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void systemFolders_data();
    void systemFolders();
    void executableFolderOfThisProgram();
};

void TestApplicationFolder::rule_data()
{
    // A folder name inside the temporary folder, an absolute path, or "".
    QTest::addColumn<QString>("candidate");
    // True when the executable's own folder must be chosen, false when the home folder must be.
    QTest::addColumn<bool>("expectExecutableFolder");

    QTest::newRow("writable folder") << "writable" << true;
    QTest::newRow("read-only folder, as for an installed program") << "readonly" << false;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("a file, not a folder") << "file" << false;
    QTest::newRow("no folder known") << "" << false;
    // An installed program's folder: home, even for root, who may write there.
    QTest::newRow("installed in /usr/bin") << "/usr/bin" << false;
    QTest::newRow("installed in /bin, a link to /usr/bin") << "/bin" << false;
    QTest::newRow("installed in /opt") << "/opt" << false;
    QTest::newRow("a link in a writable folder to /usr/bin") << "link-to-usr-bin" << false;
}

void TestApplicationFolder::rule()
{
    QFETCH(QString, candidate);
    QFETCH(bool, expectExecutableFolder);

    // Each row gets its own temporary folder holding every kind of candidate, so rows share
    // nothing; the whole tree goes when temp leaves scope.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString home = temp.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("writable"))));
    const QString readOnly = temp.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(readOnly));
    // The owner may read and enter the folder but not create files in it.
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    QFile file(temp.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Made for every row, but only the link-to-usr-bin row uses it; that row expects home even
    // though the link itself lies in a writable folder.
    QVERIFY(
        QFile::link(QStringLiteral("/usr/bin"), temp.filePath(QStringLiteral("link-to-usr-bin"))));

    // Root passes permission checks whatever the mode bits say, so this row would see a writable
    // folder and expect the wrong result.
    if (candidate == QLatin1String("readonly") && QFileInfo(readOnly).isWritable())
        QSKIP("this user may write into read-only folders (root)");

    // Absolute rows name real system folders; a machine without /opt, for example, skips that row
    // instead of failing it.
    if (candidate.startsWith(QLatin1Char('/')) && !QFileInfo(candidate).isDir())
        QSKIP("this machine has no such folder");
    // For example, "" gives a null string, "/opt" is used as it is, and "writable" becomes
    // <temp>/writable.
    const QString executableFolder = candidate.isEmpty() ? QString()
        : candidate.startsWith(QLatin1Char('/'))         ? candidate
                                                         : temp.filePath(candidate);
    const QString chosen = applicationFolderFor(executableFolder, home);
    QCOMPARE(chosen, expectExecutableFolder ? executableFolder : home);

    // Gives the owner write permission back on the read-only folder before temp removes the tree.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestApplicationFolder::systemFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("expectSystem");

    QTest::newRow("/usr") << "/usr" << true;
    QTest::newRow("/usr/bin") << "/usr/bin" << true;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
    QTest::newRow("trailing separator") << "/usr/bin/" << true;
    QTest::newRow("/bin") << "/bin" << true;
    QTest::newRow("/sbin") << "/sbin" << true;
    QTest::newRow("/opt/klovix/bin") << "/opt/klovix/bin" << true;
    QTest::newRow("dots that lead into /usr") << "/home/../usr/lib" << true;
    QTest::newRow("a name that only begins like /usr") << "/usrlocal/bin" << false;
    QTest::newRow("a name that only begins like /opt") << "/optional" << false;
    QTest::newRow("a folder named opt in home") << "/home/user/opt" << false;
    QTest::newRow("dots that lead out of /usr") << "/usr/../home/user" << false;
    QTest::newRow("home") << "/home/user/klovix" << false;
    QTest::newRow("root folder") << "/" << false;
    QTest::newRow("empty") << "" << false;
}

void TestApplicationFolder::systemFolders()
{
    QFETCH(QString, folder);
    QFETCH(bool, expectSystem);
    // Per the rows, the check goes by whole path components after dots are resolved: /usrlocal and
    // /optional are not system folders, /home/../usr/lib is one, and neither "/" nor "" is.
    QCOMPARE(isSystemFolder(folder), expectSystem);
}

// The real candidates: this test program's folder, normally a build folder its user may write,
// else the home folder.
void TestApplicationFolder::executableFolderOfThisProgram()
{
    // This applies the table's rule to the real executable folder, so the expectation holds both
    // in a build tree and in an installed copy.
    const QString programFolder = QCoreApplication::applicationDirPath();
    QCOMPARE(applicationFolder(),
             QFileInfo(programFolder).isWritable() && !isSystemFolder(programFolder)
                 ? programFolder
                 : QDir::homePath());
}

QTEST_GUILESS_MAIN(TestApplicationFolder)
#include "tst_applicationfolder.moc"
