#include "platform/ApplicationFolder.h"

#include <QtTest>

class TestApplicationFolder : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void executableFolderOfThisProgram();
};

void TestApplicationFolder::rule_data()
{
    QTest::addColumn<QString>("candidate"); // a folder name inside the temporary folder, or ""
    QTest::addColumn<bool>("expectExecutableFolder");

    QTest::newRow("writable folder") << "writable" << true;
    QTest::newRow("read-only folder, as for an installed program") << "readonly" << false;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("a file, not a folder") << "file" << false;
    QTest::newRow("no folder known") << "" << false;
}

void TestApplicationFolder::rule()
{
    QFETCH(QString, candidate);
    QFETCH(bool, expectExecutableFolder);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString home = temp.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("writable"))));
    const QString readOnly = temp.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(readOnly));
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    QFile file(temp.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    if (candidate == QLatin1String("readonly") && QFileInfo(readOnly).isWritable())
        QSKIP("this user may write into read-only folders (root)");

    const QString executableFolder = candidate.isEmpty() ? QString() : temp.filePath(candidate);
    const QString chosen = applicationFolderFor(executableFolder, home);
    QCOMPARE(chosen, expectExecutableFolder ? executableFolder : home);

    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The real candidates: this test program's folder, normally a build folder its user may write,
// else the home folder.
void TestApplicationFolder::executableFolderOfThisProgram()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QCOMPARE(applicationFolder(),
             QFileInfo(programFolder).isWritable() ? programFolder : QDir::homePath());
}

QTEST_GUILESS_MAIN(TestApplicationFolder)
#include "tst_applicationfolder.moc"
