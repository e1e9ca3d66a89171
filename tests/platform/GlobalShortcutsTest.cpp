/*
 * Drives GlobalShortcuts against a desktop portal on a bus of the test's own, and once against a
 * bus that cannot be reached. Keys go out in a BindShortcuts call, and the answer arrives later,
 * so the tests wait for isRegistered before going on. Signals sent back from the portal's side
 * must carry the session path the portal reports. Without a bus the same class falls back to X11
 * grabs.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QSignalSpy>

#include "ShortcutPortal.h"
#include "shared/platform/GlobalShortcuts.h"
#include "support/Wait.h"

using velmora::platform::GlobalShortcuts;
using velmora::test::waitUntil;

namespace {

// One shortcut as the portal carries it, for building the back end's signals
// and reading its calls.
struct Binding {
    QString id;
    QVariantMap properties;
};

// Writes the D-Bus structure (sa{sv}). The reading operator below must take the fields in the same
// order, or the signature no longer matches.
QDBusArgument& operator<<(QDBusArgument& argument, const Binding& binding) {
    argument.beginStructure();
    argument << binding.id << binding.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Binding& binding) {
    argument.beginStructure();
    argument >> binding.id >> binding.properties;
    argument.endStructure();
    return argument;
}

}  // namespace

// The macro specializes a Qt template and has to stand at global scope, so the unnamed namespace
// is closed before it and opened again after.
Q_DECLARE_METATYPE(Binding)

namespace {

// The order matters: the first test expects the portal to receive search at index 0 and webnav at
// index 1.
const QList<GlobalShortcuts::Key> kKeys = {
    {QStringLiteral("search"), QStringLiteral("搜索"), Qt::AltModifier, Qt::Key_Q},
    {QStringLiteral("webnav"), QStringLiteral("网址导航"), Qt::AltModifier, Qt::Key_Z},
};

class PortalShortcutsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The list needs its own registration besides the element, because ShortcutsChanged sends
        // a whole QList<Binding> inside a QVariant.
        qDBusRegisterMetaType<Binding>();
        qDBusRegisterMetaType<QList<Binding>>();
    }

    // The values follow the signature osta{sv}: object path, string, unsigned 64-bit number, map.
    // The number is cast to qulonglong because a plain int would go out as type i instead of t.
    static QVariantList activation(const QString& session, const QString& id) {
        return {QVariant::fromValue(QDBusObjectPath(session)), id,
                QVariant::fromValue(qulonglong(1)),
                QVariantMap{{QStringLiteral("activation_token"), QStringLiteral("token")}}};
    }
};

TEST_F(PortalShortcutsTest, EveryKeyIsBoundWithItsDescriptionAndTheDesktopActivatesIt) {
    ShortcutPortal portal;
    ASSERT_TRUE(portal.isReady()) << portal.problem().toStdString();
    GlobalShortcuts keys(kKeys, nullptr, portal.bus());
    QSignalSpy activated(&keys, &GlobalShortcuts::activated);
    ASSERT_TRUE(waitUntil([&] {
        return keys.isRegistered(QStringLiteral("search")) &&
               keys.isRegistered(QStringLiteral("webnav"));
    }));
    EXPECT_EQ(keys.backend(), GlobalShortcuts::Backend::Portal);

    // The desktop got the Chinese descriptions and the keys we would like.
    const QList<QVariantList> binds = portal.callsOf(QStringLiteral("BindShortcuts"));
    // Both keys travel in a single call, not one call per key.
    ASSERT_EQ(binds.size(), 1);
    QList<Binding> asked;
    // The shortcut list is the call's third argument. It is still in D-Bus form, so it is unpacked
    // through the operator for Binding.
    binds[0].value(2).value<QDBusArgument>() >> asked;
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].id, QStringLiteral("search"));
    EXPECT_EQ(asked[0].properties.value(QStringLiteral("description")).toString(),
              QStringLiteral("搜索"));
    EXPECT_EQ(asked[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("ALT+q"));
    EXPECT_EQ(asked[1].properties.value(QStringLiteral("description")).toString(),
              QStringLiteral("网址导航"));
    EXPECT_EQ(asked[1].properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("ALT+z"));

    const QString session = portal.session();
    ASSERT_FALSE(session.isEmpty());
    ASSERT_TRUE(portal.emitBackendSignal(QStringLiteral("Activated"), QStringLiteral("osta{sv}"),
                                         activation(session, QStringLiteral("webnav"))));
    ASSERT_TRUE(waitUntil([&] { return activated.count() == 1; }))
        << portal.frontEndLog().toStdString();
    EXPECT_EQ(activated[0][0].toString(), QStringLiteral("webnav"));

    // The user removes one in the desktop's settings: it is no longer ours,
    // as a key another program took, and its presses are not ours either.
    QVariantMap kept{{QStringLiteral("description"), QStringLiteral("搜索")},
                     {QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+S")}};
    // The signal carries the full list of shortcuts that remain, not the one removed; webnav is
    // dropped because it is absent here.
    const QList<Binding> remaining{{QStringLiteral("search"), kept}};
    ASSERT_TRUE(portal.emitBackendSignal(
        QStringLiteral("ShortcutsChanged"), QStringLiteral("oa(sa{sv})"),
        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(remaining)}));
    ASSERT_TRUE(waitUntil([&] { return !keys.isRegistered(QStringLiteral("webnav")); }))
        << portal.frontEndLog().toStdString();
    EXPECT_TRUE(keys.isRegistered(QStringLiteral("search")));
    // The removed key is pressed first and the kept one second. Had the webnav press got through,
    // entry 1 of the spy would be webnav rather than search.
    portal.emitBackendSignal(QStringLiteral("Activated"), QStringLiteral("osta{sv}"),
                             activation(session, QStringLiteral("webnav")));
    portal.emitBackendSignal(QStringLiteral("Activated"), QStringLiteral("osta{sv}"),
                             activation(session, QStringLiteral("search")));
    ASSERT_TRUE(waitUntil([&] { return activated.count() == 2; }));
    EXPECT_EQ(activated[1][0].toString(), QStringLiteral("search"));
}

TEST_F(PortalShortcutsTest, AKeyTheDesktopRefusesIsNotRegistered) {
    ShortcutPortal portal(QStringLiteral(R"({"refused": ["webnav"]})"));
    ASSERT_TRUE(portal.isReady()) << portal.problem().toStdString();
    GlobalShortcuts keys(kKeys, nullptr, portal.bus());
    QSignalSpy changed(&keys, &GlobalShortcuts::registrationChanged);
    // Before any answer neither key is registered, so the check on webnav means something only
    // once search has been accepted.
    ASSERT_TRUE(waitUntil([&] { return keys.isRegistered(QStringLiteral("search")); }));
    EXPECT_EQ(keys.backend(), GlobalShortcuts::Backend::Portal);
    EXPECT_FALSE(keys.isRegistered(QStringLiteral("webnav")));
}

TEST_F(PortalShortcutsTest, WithoutAPortalEachKeyIsAnX11Grab) {
    // No socket exists at this path, so the connection is never established.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/velmora-bus"), QStringLiteral("no-bus"));
    GlobalShortcuts keys(kKeys, nullptr, none);
    // Checked without waiting: the back end must already be chosen when the constructor returns.
    EXPECT_EQ(keys.backend(), GlobalShortcuts::Backend::X11Grab);
    // No X display here: the grabs fail, as a taken key does.
    EXPECT_FALSE(keys.isRegistered(QStringLiteral("search")));
}

// Modifiers are written in capitals, with Meta as LOGO. The key is an xkb keysym name, where m and
// M differ, so letters are lower case while F5 keeps its capital.
TEST(PortalTriggerTest, KeysAreWrittenInThePortalsNotation) {
    EXPECT_EQ(GlobalShortcuts::portalTrigger(Qt::AltModifier, Qt::Key_M), QStringLiteral("ALT+m"));
    EXPECT_EQ(GlobalShortcuts::portalTrigger(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F5),
              QStringLiteral("CTRL+SHIFT+F5"));
    EXPECT_EQ(GlobalShortcuts::portalTrigger(Qt::MetaModifier, Qt::Key_1),
              QStringLiteral("LOGO+1"));
}

}  // namespace
