#include <memory>
#include <optional>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "store/database.h"
#include "store/enginesetting.h"
#include "store/frmsysset.h"
#include "store/loadsettings.h"
#include "store/networksettings.h"
#include "store/networksettingsbox.h"
#include "store/systemsettings.h"
#include "support/fakes.h"
#include "support/resultcheck.h"
#include "support/tempprogramfolder.h"

using namespace Qt::StringLiterals;
using namespace pagrion;
using namespace pagrion::test;

namespace {

NetworkSettings givenProxy()
{
    NetworkSettings settings;
    settings.proxySource = NetworkSettings::ProxySource::Given;
    settings.proxy = u"socks5h://old:login@proxy.lan:1081"_s;
    settings.proxyUser = u"我"_s;
    settings.proxyPassword = u"p@ss:word"_s;
    settings.userAgent = u"Pagrion-Test/1.0"_s;
    return settings;
}

} // namespace

class TestNetworkSettings : public QObject
{
    Q_OBJECT

private:
    std::optional<TempProgramFolder> m_folder;

private Q_SLOTS:
    void init() { QVERIFY2(m_folder.emplace().isValid(), qPrintable(m_folder->error())); }
    void cleanup() { m_folder.reset(); }

    // A database from before the table reads as the defaults and gets it
    // at the first save.
    void savedSettingsComeBack()
    {
        Database db;
        PAGRION_VERIFY_OK(db.open(programFolder().configDatabasePath()));
        PAGRION_VERIFY_OK(db.run(u"drop table if exists NetworkSetting"_s));
        QVERIFY(readNetworkSettings().value() == NetworkSettings());
        PAGRION_VERIFY_OK(saveSystemSettings(u"10"_s, EngineKind::Browser, LoadSettings(), givenProxy(),
                                             LogLevel::Errors, {}));
        QVERIFY(readNetworkSettings().value() == givenProxy());
    }

    // The user and password given beside the address take the place of its own.
    void givenProxyCarriesItsLogin()
    {
        const Result<ProxyRules> rules = givenProxy().proxyRules();
        PAGRION_VERIFY_OK(rules);
        const QUrl proxy = rules.value().proxyFor(QUrl(u"https://example.com/"_s));
        QCOMPARE(proxy.userName(), u"我"_s);
        QCOMPARE(proxy.password(), u"p@ss:word"_s);
        QCOMPARE(proxyName(proxy), u"proxy.lan:1081"_s);
        QVERIFY(rules.value().bypass.isEmpty());

        NetworkSettings none = givenProxy();
        none.proxySource = NetworkSettings::ProxySource::None;
        QVERIFY(none.proxyRules().value() == ProxyRules());
    }

    // The window shows what is stored, refuses a proxy that is no proxy
    // (saving nothing at all), and saves the rest with the other settings.
    void settingsWindowKeepsThem()
    {
        FakeDialogs dialogs;
        PAGRION_VERIFY_OK(saveSystemSettings(u"10"_s, EngineKind::Browser, LoadSettings(), givenProxy(),
                                             LogLevel::Errors, {}));
        Frmsysset window;
        window.show();
        NetworkSettingsBox *box = window.Frame2;
        QCOMPARE(box->Combo1->currentIndex(), int(NetworkSettings::ProxySource::Given));
        QCOMPARE(box->Text13->text(), u"p@ss:word"_s);
        QCOMPARE(box->Text13->echoMode(), QLineEdit::Password);
        QCOMPARE(box->Text14->text(), u"Pagrion-Test/1.0"_s);

        box->Text11->setText(u"ftp://proxy.lan"_s);
        window.command4_Click();
        QCOMPARE(dialogs.informationTexts().size(), 1);
        QVERIFY2(dialogs.informationTexts().at(0).contains(u"ftp"_s), qPrintable(dialogs.informationTexts().at(0)));
        QTRY_VERIFY(box->Text11->hasFocus());
        QVERIFY(readNetworkSettings().value() == givenProxy());

        // Another choice keeps the address for the next time, unchecked.
        box->Combo1->setCurrentIndex(int(NetworkSettings::ProxySource::None));
        QVERIFY(!box->Text11->isEnabled());
        box->Text14->clear();
        window.command4_Click();
        QCOMPARE(dialogs.informationTexts().constLast(), u"保存成功！"_s);
        const NetworkSettings stored = readNetworkSettings().value();
        QCOMPARE(stored.proxySource, NetworkSettings::ProxySource::None);
        QCOMPARE(stored.proxy, u"ftp://proxy.lan"_s);
        QCOMPARE(stored.userAgent, QString());
    }
};

QTEST_MAIN(TestNetworkSettings)
#include "tst_networksettings.moc"
