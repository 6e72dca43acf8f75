// The update reply's field rules and the download's pure decisions.
#include "DownloadManagerHTTP.h"
#include "PackageFileName.h"
#include "PackageUrl.h"
#include "UpdateReply.h"

#include <QtTest>

#include <limits>

// Both enums serve as QTest data columns and as QTEST values, so each must be registered as a
// metatype.
Q_DECLARE_METATYPE(UpdateReply::Status)
Q_DECLARE_METATYPE(DownloadManagerHTTP::Answer)

class UpdateReplyTest : public QObject
{
    Q_OBJECT

private slots:
    void fieldRules_data();
    void fieldRules();
    void overLongBodyIsNotParsed();
    void updateInfoDecoding_data();
    void updateInfoDecoding();
    void packageUrlPolicy_data();
    void packageUrlPolicy();
    void rangeAnswers_data();
    void rangeAnswers();
    void partFileRules_data();
    void partFileRules();
    void versionTextAsSent_data();
    void versionTextAsSent();
    void packageNameFromTheOfferedVersion_data();
    void packageNameFromTheOfferedVersion();
};

void UpdateReplyTest::fieldRules_data()
{
    using S = UpdateReply::Status;
    // Every row lists all fields. A field the body doesn't set in an accepted form keeps its
    // default: 0, false or empty text.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<S>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("needUpdate");
    QTest::addColumn<int>("versionCode");
    QTest::addColumn<QString>("packageUrl");
    QTest::addColumn<QString>("md5Code");
    QTest::addColumn<QString>("updateInfo");
    QTest::addColumn<bool>("forceUpdate");

    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    // A full offer. The text "51" becomes 51, the md5 keeps its mixed case, and updateInfo stays
    // escaped because decoding is left to decodeUpdateInfo.
    QTest::newRow("offer") << QByteArray(R"({"code":0,"needUpdate":true,"versionCode":"51",)"
                                         R"("packageUrl":"http://updates.example/p.exe",)"
                                         R"("md5Code":"0123456789abcdef0123456789ABCDEF",)"
                                         R"("updateInfo":"%E6%9B%B4%E6%96%B0","force_update":true})")
                           << S::Answered << 0 << true << 51 << "http://updates.example/p.exe"
                           << "0123456789abcdef0123456789ABCDEF" << "%E6%9B%B4%E6%96%B0" << true;
    // {} is Answered with every default. Refused needs a nonzero code.
    QTest::newRow("empty object") << QByteArray("{}") << S::Answered << 0 << false << 0 << "" << "" << "" << false;
    // A numeric string is read as a number. "0" gives 0, and "1" gives a Refused reply with code
    // 1.
    QTest::newRow("code as text 0") << QByteArray(R"({"code":"0","needUpdate":true})") << S::Answered << 0 << true
                                    << 0 << "" << "" << "" << false;
    QTest::newRow("code as text 1") << QByteArray(R"({"code":"1"})") << S::Refused << 1 << false << 0 << "" << ""
                                    << "" << false;
    // true counts as 1 and false as 0.
    QTest::newRow("code true") << QByteArray(R"({"code":true})") << S::Refused << 1 << false << 0 << "" << "" << ""
                               << false;
    QTest::newRow("code false") << QByteArray(R"({"code":false})") << S::Answered << 0 << false << 0 << "" << ""
                                << "" << false;
    // null, an array, text that isn't a number and 0.7 all end as code 0 with an Answered status.
    QTest::newRow("code null") << QByteArray(R"({"code":null})") << S::Answered << 0 << false << 0 << "" << "" << ""
                               << false;
    QTest::newRow("code array") << QByteArray(R"({"code":[1]})") << S::Answered << 0 << false << 0 << "" << ""
                                << "" << false;
    QTest::newRow("code not numeric") << QByteArray(R"({"code":"ok"})") << S::Answered << 0 << false << 0 << ""
                                      << "" << "" << false;
    QTest::newRow("code fraction") << QByteArray(R"({"code":0.7})") << S::Answered << 0 << false << 0 << "" << ""
                                   << "" << false;
    // Beyond the int range, the code is held at the int limits and still counts as a refusal.
    QTest::newRow("code huge") << QByteArray(R"({"code":1e30})") << S::Refused << max << false << 0 << "" << ""
                               << "" << false;
    QTest::newRow("code huge negative") << QByteArray(R"({"code":-1e30})") << S::Refused << min << false << 0 << ""
                                        << "" << "" << false;
    // needUpdate, like force_update, is true only for a JSON true. The string "true" and the
    // number 1 both give false.
    QTest::newRow("needUpdate as text") << QByteArray(R"({"needUpdate":"true"})") << S::Answered << 0 << false << 0
                                        << "" << "" << "" << false;
    QTest::newRow("needUpdate as 1") << QByteArray(R"({"needUpdate":1})") << S::Answered << 0 << false << 0 << ""
                                     << "" << "" << false;
    // versionCode is read only from a string of digits that fits an int. A JSON number, "5a" and
    // eleven digits all give 0.
    QTest::newRow("versionCode number") << QByteArray(R"({"versionCode":51})") << S::Answered << 0 << false << 0
                                        << "" << "" << "" << false;
    QTest::newRow("versionCode not digits") << QByteArray(R"({"versionCode":"5a"})") << S::Answered << 0 << false
                                            << 0 << "" << "" << "" << false;
    QTest::newRow("versionCode overflow") << QByteArray(R"({"versionCode":"99999999999"})") << S::Answered << 0
                                          << false << 0 << "" << "" << "" << false;
    // Blanks and the newline around the URL are trimmed, while the blank inside it is kept.
    QTest::newRow("packageUrl padded") << QByteArray(R"({"packageUrl":"  http://h.example/a b.exe \n"})")
                                       << S::Answered << 0 << false << 0 << "http://h.example/a b.exe" << "" << ""
                                       << false;
    // A URL or md5 that isn't a string is ignored and stays empty.
    QTest::newRow("packageUrl number") << QByteArray(R"({"packageUrl":5})") << S::Answered << 0 << false << 0 << ""
                                       << "" << "" << false;
    QTest::newRow("md5Code number") << QByteArray(R"({"md5Code":12})") << S::Answered << 0 << false << 0 << ""
                                    << "" << "" << false;
    QTest::newRow("force_update as 1") << QByteArray(R"({"force_update":1})") << S::Answered << 0 << false << 0
                                       << "" << "" << "" << false;
    // Valid JSON that isn't an object gives NotAnObject. Text that doesn't parse, including an
    // empty body and an HTML error page, gives Malformed.
    QTest::newRow("array") << QByteArray("[1,2]") << S::NotAnObject << 0 << false << 0 << "" << "" << "" << false;
    QTest::newRow("cut short") << QByteArray(R"({"code":0,"needUpdate":tr)") << S::Malformed << 0 << false << 0
                               << "" << "" << "" << false;
    QTest::newRow("empty") << QByteArray() << S::Malformed << 0 << false << 0 << "" << "" << "" << false;
    QTest::newRow("html error page") << QByteArray("<html><body>502</body></html>") << S::Malformed << 0 << false
                                     << 0 << "" << "" << "" << false;
}

void UpdateReplyTest::fieldRules()
{
    QFETCH(QByteArray, body);
    const UpdateReply reply = UpdateReply::parse(body);
    QTEST(reply.status, "status");
    QTEST(reply.code, "code");
    QTEST(reply.needUpdate, "needUpdate");
    QTEST(reply.versionCode, "versionCode");
    // The URL is compared through toString(), after the trimming.
    QTEST(reply.packageUrl.toString(), "packageUrl");
    QTEST(reply.md5Code, "md5Code");
    QTEST(reply.updateInfo, "updateInfo");
    QTEST(reply.forceUpdate, "forceUpdate");
}

void UpdateReplyTest::overLongBodyIsNotParsed()
{
    // The head and tail wrap the filler, so the body stays valid JSON and its size is known
    // exactly.
    const QByteArray head = R"({"code":0,"needUpdate":true,"versionCode":"60","updateInfo":")";
    const QByteArray tail = R"("})";
    // The filler brings the body to exactly MaxSize bytes, which is still parsed.
    const QByteArray fits = head + QByteArray(UpdateReply::MaxSize - head.size() - tail.size(), 'x') + tail;
    QCOMPARE(UpdateReply::parse(fits).status, UpdateReply::Status::Answered);
    // The filler alone fills MaxSize bytes, so the whole body is over the bound. It is Malformed
    // even though it is valid JSON, and its offer is not taken.
    const QByteArray tooLong = head + QByteArray(UpdateReply::MaxSize, 'x') + tail;
    QCOMPARE(UpdateReply::parse(tooLong).status, UpdateReply::Status::Malformed);
    QVERIFY(!UpdateReply::parse(tooLong).needUpdate);
}

void UpdateReplyTest::updateInfoDecoding_data()
{
    QTest::addColumn<QString>("updateInfo");
    QTest::addColumn<QString>("shown");
    // Escapes are decoded as UTF-8 bytes. %0A gives a line break and %20 a blank.
    QTest::newRow("escaped utf-8") << "%E6%9B%B4%E6%96%B0%0A1.%20Faster" << QString::fromUtf8("更新\n1. Faster");
    // Unlike form decoding, a plus stays a plus.
    QTest::newRow("plus stays") << "a+b c" << "a+b c";
    // A percent sign that isn't followed by two hex digits stays as written.
    QTest::newRow("lone percent") << "100% sure" << "100% sure";
    QTest::newRow("percent without two hex digits") << "%zz%4" << "%zz%4";
    // An escape in the last three characters is still decoded.
    QTest::newRow("escape at the very end") << "A%41" << "AA";
    // A decoded NUL ends the text, and everything after it is dropped.
    QTest::newRow("cut at zero") << "shown%00hidden" << "shown";
    QTest::newRow("unescaped text") << QString::fromUtf8("直接的文字") << QString::fromUtf8("直接的文字");
}

void UpdateReplyTest::updateInfoDecoding()
{
    QFETCH(QString, updateInfo);
    QTEST(UpdateReply::decodeUpdateInfo(updateInfo), "shown");
}

void UpdateReplyTest::packageUrlPolicy_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowPlainHttp");
    QTest::addColumn<bool>("allowed");
    // https with a host is allowed whatever the flag, and the scheme is compared without regard to
    // case.
    QTest::newRow("https") << "https://updates.example/PinewickSender.exe" << false << true;
    QTest::newRow("https with port") << "https://updates.example:8443/p.exe" << false << true;
    QTest::newRow("upper-case scheme") << "HTTPS://updates.example/p.exe" << false << true;
    // Plain http passes only when allowPlainHttp is true.
    QTest::newRow("http") << "http://updates.example/PinewickSender.exe" << false << false;
    QTest::newRow("upper-case http") << "HTTP://updates.example/p.exe" << false << false;
    QTest::newRow("http where allowed") << "http://updates.example/PinewickSender.exe" << true << true;
    // Every other scheme is refused, even with the flag set.
    QTest::newRow("file") << "file:///etc/hostname" << true << false;
    QTest::newRow("ftp") << "ftp://updates.example/p.exe" << true << false;
    QTest::newRow("data") << "data:application/octet-stream;base64,AAAA" << true << false;
    QTest::newRow("qrc") << "qrc:/res/KDisplayDriverInstall.exe" << true << false;
    // A URL without a host, a relative URL and an empty one are all refused.
    QTest::newRow("no host") << "https:///p.exe" << true << false;
    QTest::newRow("relative") << "/p.exe" << true << false;
    QTest::newRow("empty") << "" << true << false;
}

void UpdateReplyTest::packageUrlPolicy()
{
    QFETCH(QString, url);
    QFETCH(bool, allowPlainHttp);
    QTEST(isDownloadablePackageUrl(QUrl(url, QUrl::TolerantMode), allowPlainHttp), "allowed");
}

void UpdateReplyTest::rangeAnswers_data()
{
    using A = DownloadManagerHTTP::Answer;
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<A>("answer");
    // A 200 carries the whole file. It is appended when nothing is stored yet; over a stored part,
    // the part is dropped and the download restarts.
    QTest::newRow("whole body, empty file") << qint64(0) << 200 << QByteArray() << A::Append;
    QTest::newRow("whole body over a part") << qint64(100) << 200 << QByteArray() << A::Restart;
    // A 206 is appended only when its Content-Range starts at the stored offset, 100 here.
    QTest::newRow("range where the part ends") << qint64(100) << 206 << QByteArray("bytes 100-199/200") << A::Append;
    QTest::newRow("range from 0 of an empty file") << qint64(0) << 206 << QByteArray("bytes 0-9/10") << A::Append;
    // A range that starts elsewhere, or a header not of the form "bytes start-end", is refused.
    QTest::newRow("range elsewhere") << qint64(100) << 206 << QByteArray("bytes 0-199/200") << A::Refuse;
    QTest::newRow("range unreadable") << qint64(100) << 206 << QByteArray("items 100-199") << A::Refuse;
    // Every other status here (redirect, 404, 416) is discarded.
    QTest::newRow("redirect") << qint64(0) << 302 << QByteArray() << A::Discard;
    QTest::newRow("not found") << qint64(100) << 404 << QByteArray() << A::Discard;
    QTest::newRow("range not satisfiable") << qint64(100) << 416 << QByteArray("bytes */100") << A::Discard;
}

void UpdateReplyTest::rangeAnswers()
{
    QFETCH(qint64, offset);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QTEST(DownloadManagerHTTP::answerFor(offset, status, contentRange), "answer");
}

void UpdateReplyTest::partFileRules_data()
{
    QTest::addColumn<bool>("acceptRanges");
    QTest::addColumn<qint64>("partSize");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("kept");
    // A part file is kept only when the server accepts ranges, the total is known and the part is
    // smaller than the total. A part as large as the total or larger is dropped.
    QTest::newRow("smaller, ranges") << true << qint64(10) << qint64(100) << true;
    QTest::newRow("as large, ranges") << true << qint64(100) << qint64(100) << false;
    QTest::newRow("larger, ranges") << true << qint64(150) << qint64(100) << false;
    QTest::newRow("smaller, no ranges") << false << qint64(10) << qint64(100) << false;
    // A total of 0 counts as unknown, so the part is not kept.
    QTest::newRow("no size known") << true << qint64(10) << qint64(0) << false;
}

void UpdateReplyTest::partFileRules()
{
    QFETCH(bool, acceptRanges);
    QFETCH(qint64, partSize);
    QFETCH(qint64, total);
    QTEST(DownloadManagerHTTP::keepPartFile(acceptRanges, partSize, total), "kept");
}

// The offered version that names the package, before any reading as a number.
void UpdateReplyTest::versionTextAsSent_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("versionCode");
    QTest::addColumn<QString>("versionText");
    // versionText is the versionCode string as received. versionCode is the number read from it,
    // or 0.
    QTest::newRow("digits") << QByteArray(R"({"code":0,"versionCode":"51"})") << 51 << "51";
    // A JSON number gives neither a number nor text.
    QTest::newRow("number") << QByteArray(R"({"code":0,"versionCode":51})") << 0 << "";
    // A string that isn't digits is kept as text, path characters included. packageFileName cleans
    // it later.
    QTest::newRow("not digits") << QByteArray(R"({"code":0,"versionCode":"1.3.0/../x"})") << 0 << "1.3.0/../x";
    QTest::newRow("absent") << QByteArray(R"({"code":0})") << 0 << "";
    // A body that isn't an object gives neither.
    QTest::newRow("not an object") << QByteArray(R"(["51"])") << 0 << "";
}

void UpdateReplyTest::versionTextAsSent()
{
    QFETCH(QByteArray, body);
    const UpdateReply reply = UpdateReply::parse(body);
    QTEST(reply.versionCode, "versionCode");
    QTEST(reply.versionText, "versionText");
}

void UpdateReplyTest::packageNameFromTheOfferedVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    // The name is a fixed prefix, the cleaned version and a fixed suffix.
    QTest::newRow("build number") << "51" << "castwell_51_amd64.deb";
    QTest::newRow("Debian version") << "1.3.0.828+b1~rc2-1" << "castwell_1.3.0.828+b1~rc2-1_amd64.deb";
    // White space around the version is trimmed first.
    QTest::newRow("white space around") << " 51\n" << "castwell_51_amd64.deb";
    // Only letters, digits, +, ~, - and dots survive. Dropping the slashes turns
    // "../../.config/autostart/x" into ".....config" and so on; the leading dots then go, which
    // leaves "configautostartx".
    QTest::newRow("parent folders") << "../../.config/autostart/x" << "castwell_configautostartx_amd64.deb";
    QTest::newRow("absolute path") << "/etc/cron.d/x" << "castwell_etccron.dx_amd64.deb";
    QTest::newRow("only dots") << ".." << "castwell_unknown_amd64.deb";
    // A run of dots shrinks to one and dots at either end are dropped, so ".1...2." gives "1.2".
    QTest::newRow("dot runs and ends") << ".1...2." << "castwell_1.2_amd64.deb";
    // Blanks, shell signs, tabs and CR are all dropped, which leaves "5rm-rf~x".
    QTest::newRow("shell and control characters") << "5$(rm -rf ~);`x`\t\r" << "castwell_5rm-rf~x_amd64.deb";
    // Dropping the backslashes and the NUL from "5\..\x" NUL "y" gives "5..xy". The dot run then
    // shrinks to one, which gives "5.xy".
    QTest::newRow("backslash and NUL") << QStringLiteral("5\\..\\x") + QChar(0) + QStringLiteral("y")
                                       << "castwell_5.xy_amd64.deb";
    // Non-ASCII characters are dropped. When nothing is left, "unknown" takes the version's place.
    QTest::newRow("not ASCII") << QString::fromUtf8("５１版本") << "castwell_unknown_amd64.deb";
    QTest::newRow("empty") << "" << "castwell_unknown_amd64.deb";
    // The cleaned version is cut to MaxVersionChars characters.
    QTest::newRow("over-long") << QString(1000, QLatin1Char('7'))
                               << QStringLiteral("castwell_") + QString(MaxVersionChars, QLatin1Char('7'))
            + QStringLiteral("_amd64.deb");
}

void UpdateReplyTest::packageNameFromTheOfferedVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, name);
    const QString made = packageFileName(version);
    QCOMPARE(made, name);
    // Besides matching the expected name exactly, every result must fit this shape: only allowed
    // characters, and no empty segment between dots.
    QVERIFY(QRegularExpression(QStringLiteral("^castwell_[0-9A-Za-z+~-]+(\\.[0-9A-Za-z+~-]+)*_amd64\\.deb$"))
                .match(made)
                .hasMatch());
}

QTEST_GUILESS_MAIN(UpdateReplyTest)
#include "tst_updatereply.moc"
