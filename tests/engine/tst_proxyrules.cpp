#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "engine/networkconfig.h"
#include "engine/transfer/downloadmanager.h"
#include "support/testhttpserver.h"
#include "support/testproxy.h"
#include "support/tlsfixtures.h"

using namespace Qt::StringLiterals;
using namespace pagrion;
using namespace pagrion::test;

namespace {

constexpr int DeadlineMs = 15'000;

const char *const NetworkVariables[]{"http_proxy", "HTTP_PROXY",    "https_proxy",  "HTTPS_PROXY",
                                     "all_proxy",  "ALL_PROXY",     "no_proxy",     "NO_PROXY",
                                     "SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE"};

LoadResult fetch(const QString &address)
{
    DownloadManager manager;
    const std::unique_ptr<PageDownload> download = manager.download({QUrl(address), {}});
    QSignalSpy finished(download.get(), &PageDownload::finished);
    if (!download->isFinished() && !finished.wait(DeadlineMs))
        return {};
    return download->result();
}

QString reasonOf(const LoadResult &result)
{
    return result.failure ? result.failure->reason : u"<loaded>"_s;
}

quint16 closedPort()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    return closed.serverPort();
}

} // namespace

class TestProxyRules : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_plain;
    TestHttpServer m_secure{tlsFixture(u"server"_s)};

    // The page on the server, by the name only the proxy resolves.
    QString page(bool secure) const
    {
        return u"%1://site.test:%2/page"_s.arg(secure ? u"https"_s : u"http"_s).arg((secure ? m_secure : m_plain).port());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_plain.setPage(u"/page"_s, "<p>through</p>");
        m_secure.setPage(u"/page"_s, "<p>through</p>");
    }
    void init()
    {
        for (const char *name : NetworkVariables)
            qunsetenv(name);
        qputenv("SSL_CERT_FILE", QFile::encodeName(testAuthorityFile()));
        setNetworkConfig({});
    }
    void cleanupTestCase()
    {
        for (const char *name : NetworkVariables)
            qunsetenv(name);
        setNetworkConfig({});
    }

    void proxiesAsUsersWriteThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("proxy"); // empty: refused with a message containing `message`
        QTest::addColumn<QString>("message");
        QTest::newRow("host and port") << u" 10.0.0.1:3128 "_s << u"http://10.0.0.1:3128"_s << QString();
        QTest::newRow("curl's default port") << u"http://proxy.lan"_s << u"http://proxy.lan:1080"_s << QString();
        QTest::newRow("https's default port") << u"HTTPS://proxy.lan/"_s << u"https://proxy.lan:443"_s << QString();
        QTest::newRow("socks5h with a login") << u"socks5h://me:p%40ss@proxy.lan:1081"_s
                                              << u"socks5h://me:p%40ss@proxy.lan:1081"_s << QString();
        QTest::newRow("IPv6") << u"socks5://[::1]:9050"_s << u"socks5://[::1]:9050"_s << QString();
        QTest::newRow("empty") << u"  "_s << QString() << u"没有填写"_s;
        QTest::newRow("another scheme") << u"ftp://proxy.lan:21"_s << QString() << u"ftp 不受支持"_s;
        QTest::newRow("a page, not a proxy") << u"http://proxy.lan/page"_s << QString() << u"地址无效"_s;
        QTest::newRow("no host") << u"http://:3128"_s << QString() << u"地址无效"_s;
    }
    void proxiesAsUsersWriteThem()
    {
        QFETCH(QString, text);
        QFETCH(QString, proxy);
        QFETCH(QString, message);
        const Result<QUrl> parsed = proxyFromText(text);
        if (proxy.isEmpty()) {
            QVERIFY(!parsed);
            QVERIFY2(parsed.error().contains(message), qPrintable(parsed.error()));
        } else {
            QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.error()));
            QCOMPARE(parsed.value().toString(), proxy);
        }
    }

    void environmentAsCurlReadsIt_data()
    {
        QTest::addColumn<QStringList>("variables"); // name=value
        QTest::addColumn<QString>("http");
        QTest::addColumn<QString>("https");
        QTest::addColumn<QStringList>("bypass");
        QTest::newRow("none") << QStringList() << QString() << QString() << QStringList();
        QTest::newRow("http only") << QStringList{u"http_proxy=p:1"_s} << u"http://p:1"_s << QString() << QStringList();
        // Upper case HTTP_PROXY is the CGI's Proxy header: curl ignores it, and so do we.
        QTest::newRow("HTTP_PROXY ignored") << QStringList{u"HTTP_PROXY=p:1"_s} << QString() << QString() << QStringList();
        QTest::newRow("HTTPS_PROXY") << QStringList{u"HTTPS_PROXY=https://s"_s} << QString() << u"https://s:443"_s
                                     << QStringList();
        QTest::newRow("all_proxy for both") << QStringList{u"ALL_PROXY=socks5h://a:9"_s, u"https_proxy=s:2"_s}
                                            << u"socks5h://a:9"_s << u"http://s:2"_s << QStringList();
        QTest::newRow("set to nothing, no fallback") << QStringList{u"all_proxy=a:9"_s, u"https_proxy="_s}
                                                     << u"http://a:9"_s << QString() << QStringList();
        QTest::newRow("no_proxy before NO_PROXY")
            << QStringList{u"http_proxy=p:1"_s, u"NO_PROXY=x"_s, u"no_proxy=.lan, 10.0.0.0/8,localhost"_s}
            << u"http://p:1"_s << QString() << QStringList{u".lan"_s, u"10.0.0.0/8"_s, u"localhost"_s};
    }
    void environmentAsCurlReadsIt()
    {
        QFETCH(QStringList, variables);
        for (const QString &variable : variables)
            qputenv(variable.section(u'=', 0, 0).toLatin1().constData(), variable.section(u'=', 1).toUtf8());
        const Result<ProxyRules> rules = ProxyRules::fromEnvironment();
        QVERIFY(rules);
        QTEST(rules.value().http.toString(), "http");
        QTEST(rules.value().https.toString(), "https");
        QTEST(rules.value().bypass, "bypass");
    }

    void badEnvironmentIsNamed()
    {
        qputenv("all_proxy", "gopher://p");
        const Result<ProxyRules> rules = ProxyRules::fromEnvironment();
        QVERIFY(!rules);
        QVERIFY2(rules.error().contains(u"all_proxy"_s) && rules.error().contains(u"gopher"_s), qPrintable(rules.error()));
    }

    void bypassAsCurlMatchesIt_data()
    {
        QTest::addColumn<QStringList>("bypass");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("bypassed");
        const QStringList list{u"example.com"_s, u".lan"_s, u"10.0.0.0/8"_s, u"::1"_s, u"192.168.1.5"_s};
        QTest::newRow("the name") << list << u"EXAMPLE.com"_s << true;
        QTest::newRow("a subdomain") << list << u"www.example.com"_s << true;
        QTest::newRow("only a like ending") << list << u"badexample.com"_s << false;
        QTest::newRow("dot changes nothing") << list << u"lan"_s << true;
        QTest::newRow("in the network") << list << u"10.2.3.4"_s << true;
        QTest::newRow("outside it") << list << u"11.2.3.4"_s << false;
        QTest::newRow("IPv6") << list << u"[::1]"_s << true;
        QTest::newRow("an address") << list << u"192.168.1.5"_s << true;
        QTest::newRow("a name is no address") << list << u"192.168.1.5.example.org"_s << false;
        QTest::newRow("star alone") << QStringList{u"*"_s} << u"anything"_s << true;
        QTest::newRow("star among others") << QStringList{u"*"_s, u"x"_s} << u"anything"_s << false;
    }
    void bypassAsCurlMatchesIt()
    {
        QFETCH(QStringList, bypass);
        QFETCH(QString, host);
        ProxyRules rules = ProxyRules::through(QUrl(u"http://p:1"_s));
        rules.bypass = bypass;
        QTEST(rules.bypasses(host), "bypassed");
        QCOMPARE(rules.proxyFor(QUrl(u"http://"_s + host + u"/"_s)).isEmpty(), rules.bypasses(host));
    }

    void chromiumIsToldTheSameRules_data()
    {
        QTest::addColumn<QString>("http");
        QTest::addColumn<QString>("https");
        QTest::addColumn<QStringList>("bypass");
        QTest::addColumn<QStringList>("switches");
        QTest::newRow("none") << QString() << QString() << QStringList() << QStringList{u"--no-proxy-server"_s};
        QTest::newRow("every host bypassed") << u"http://p:1"_s << QString() << QStringList{u"*"_s}
                                             << QStringList{u"--no-proxy-server"_s};
        QTest::newRow("per scheme, loopback through the proxy")
            << u"socks5h://s:9"_s << u"https://h:443"_s << QStringList{u".lan"_s, u"10.0.0.0/8"_s, u"::1"_s}
            << QStringList{u"--proxy-server=http=socks5://s:9;https=https://h:443"_s,
                           u"--proxy-bypass-list=<-loopback>;lan;*.lan;10.0.0.0/8;[::1]"_s};
    }
    void chromiumIsToldTheSameRules()
    {
        QFETCH(QString, http);
        QFETCH(QString, https);
        QFETCH(QStringList, bypass);
        const ProxyRules rules{QUrl(http), QUrl(https), bypass};
        QTEST(rules.chromiumSwitches(), "switches");
    }

    void socks5LeavesNamesToThisSide()
    {
        TestProxy proxy;
        proxy.addHost(u"site.test"_s);
        setNetworkConfig({ProxyRules::through(QUrl(proxy.url(u"socks5"_s))), {}});
        const LoadResult result = fetch(u"http://site.test:1/page"_s);
        QCOMPARE(reasonOf(result), u"找不到服务器 site.test"_s);
        QVERIFY(proxy.passages().isEmpty());
    }

    // The proxy's own failures name it, and a login it asks for is given.
    // (Through pagrion-cli the tunnels' and the full browser's are tested.)
    void proxyFailuresNameTheProxy_data()
    {
        QTest::addColumn<QString>("proxyScheme");
        QTest::addColumn<QString>("trouble"); // unreachable, refusing, login, wrong login
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("reason"); // %1: the proxy's host and port; empty: loads
        const QString login = u"代理服务器 %1 拒绝登录：需要正确的用户名和密码"_s;
        QTest::newRow("unreachable socks") << u"socks5h"_s << u"unreachable"_s << true << u"无法连接代理服务器 %1"_s;
        QTest::newRow("socks refused") << u"socks5h"_s << u"refusing"_s << false
                                       << u"代理服务器 %1 没有转发这个网页（不允许访问）"_s;
        QTest::newRow("wrong socks login") << u"socks5h"_s << u"wrong login"_s << false << login;
        // A plain request's login is refused by the proxy's answer, not by a tunnel.
        QTest::newRow("right login") << u"http"_s << u"login"_s << false << QString();
        QTest::newRow("wrong login") << u"http"_s << u"wrong login"_s << false << login;
    }
    void proxyFailuresNameTheProxy()
    {
        QFETCH(QString, proxyScheme);
        QFETCH(QString, trouble);
        QFETCH(bool, secure);
        QFETCH(QString, reason);
        TestProxy proxy;
        proxy.addHost(u"site.test"_s);
        proxy.setRefusing(trouble == u"refusing");
        if (trouble.endsWith(u"login"_s))
            proxy.setCredentials("me", "s:cret");
        QUrl address(proxy.url(proxyScheme));
        if (trouble == u"unreachable")
            address.setPort(closedPort());
        if (trouble.endsWith(u"login"_s)) {
            address.setUserName(u"me"_s);
            address.setPassword(trouble == u"login" ? u"s:cret"_s : u"wrong"_s);
        }
        setNetworkConfig({ProxyRules::through(address), {}});

        const LoadResult result = fetch(page(secure));
        QCOMPARE(reasonOf(result), reason.isEmpty() ? u"<loaded>"_s : reason.arg(u"127.0.0.1:%1"_s.arg(address.port())));
    }

    void bypassedHostsGoDirectly()
    {
        TestProxy proxy;
        ProxyRules rules = ProxyRules::through(QUrl(proxy.url()));
        rules.bypass = QStringList{u"127.0.0.0/8"_s};
        setNetworkConfig({rules, {}});
        QVERIFY(fetch(m_plain.url(u"/page"_s)).loaded());
        QVERIFY(proxy.passages().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProxyRules)
#include "tst_proxyrules.moc"
