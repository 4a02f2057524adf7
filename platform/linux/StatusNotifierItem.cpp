/*
 * The tray icon on the session bus: each item opens a private connection, exports an
 * org.kde.StatusNotifierItem object and, when given a menu, a com.canonical.dbusmenu object, takes
 * a service name and tells the watcher of it, again whenever the watcher appears. Panels read
 * properties afresh on every request, so SetIcon and SetToolTip only store the value and emit the
 * matching New* signal. Requests from the panel are answered first, and what they ask for (the
 * owner's callbacks, a menu action) runs on a later turn of the event loop. Changes to the menu
 * raise a revision and send at most one LayoutUpdated per turn.
 */
#include "StatusNotifierItem.h"

#include "StatusNotifierTypes.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QtEndian>

#include <mutex>

using namespace sni;

// The org.kde.StatusNotifierItem object.
class StatusNotifierItem::ItemObject : public QDBusVirtualObject {
public:
    explicit ItemObject(StatusNotifierItem& owner) : QDBusVirtualObject(&owner), owner_(owner) {}

    // Built anew on every Get or GetAll from the owner's current icon and tooltip, so a read that
    // follows SetIcon sees the new icon; overlay and attention pixmaps are always empty lists, and
    // Menu points at "/NO_DBUSMENU" when there is no menu object.
    QVariantMap Properties() const
    {
        const QString name = QCoreApplication::applicationName();
        const QList<Pixmap> none;
        return {
            {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), name},
            {QStringLiteral("Title"), name},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("WindowId"), 0},
            {QStringLiteral("IconName"), QString()},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(Pixmaps(owner_.icon_))},
            {QStringLiteral("OverlayIconName"), QString()},
            {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(none)},
            {QStringLiteral("AttentionIconName"), QString()},
            {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(none)},
            {QStringLiteral("AttentionMovieName"), QString()},
            {QStringLiteral("ToolTip"),
             QVariant::fromValue(ToolTip{QString(), {}, owner_.toolTip_, QString()})},
            {QStringLiteral("ItemIsMenu"), false},
            {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(
                                         owner_.menuObject_ ? MenuPath : QStringLiteral("/NO_DBUSMENU")))},
        };
    }

    QString introspect(const QString&) const override
    {
        return QString::fromLatin1(R"xml(<interface name="org.kde.StatusNotifierItem">
<property name="Category" type="s" access="read"/>
<property name="Id" type="s" access="read"/>
<property name="Title" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="WindowId" type="i" access="read"/>
<property name="IconName" type="s" access="read"/>
<property name="IconPixmap" type="a(iiay)" access="read"/>
<property name="OverlayIconName" type="s" access="read"/>
<property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionIconName" type="s" access="read"/>
<property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionMovieName" type="s" access="read"/>
<property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
<property name="ItemIsMenu" type="b" access="read"/>
<property name="Menu" type="o" access="read"/>
<method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
<signal name="NewTitle"/>
<signal name="NewIcon"/>
<signal name="NewAttentionIcon"/>
<signal name="NewOverlayIcon"/>
<signal name="NewToolTip"/>
<signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>
)xml");
    }

    // Property calls are answered from Properties(); a call with no interface name is taken as one
    // to the item interface, and any other interface or member is left to the bus by returning
    // false.
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override
    {
        if (call.interface() == PropertiesInterface)
            return AnswerProperties(bus, call, ItemInterface, Properties());
        if (!call.interface().isEmpty() && call.interface() != ItemInterface)
            return false;
        const QString member = call.member();
        // Picks which of the owner's callbacks the member runs; it stays null for Scroll, which is
        // answered but does nothing.
        std::function<void(QPoint)> StatusNotifierItem::*request = nullptr;
        if (member == QLatin1String("Activate"))
            request = &StatusNotifierItem::Activated;
        else if (member == QLatin1String("SecondaryActivate"))
            request = &StatusNotifierItem::SecondaryActivated;
        else if (member == QLatin1String("ContextMenu"))
            request = &StatusNotifierItem::ContextMenuRequested;
        else if (member != QLatin1String("Scroll"))
            return false;
        // The panel waits for the answer; what the request opens (a menu
        // that stays up until the user closes it) must not hold it.
        Reply(bus, call);
        if (request) {
            const QVariantList args = call.arguments();
            // Missing arguments read as 0 through QVariantList::value, so a short call gives the
            // point (0, 0).
            const QPoint at(args.value(0).toInt(), args.value(1).toInt());
            StatusNotifierItem* owner = &owner_;
            // The callback is looked up when the timer fires, not now, so one set or cleared in
            // between is the one that counts; the timer belongs to this object and is dropped with
            // it.
            QTimer::singleShot(0, this, [owner, request, at] {
                // An empty std::function is skipped, so an unset callback makes the request a
                // no-op.
                if (const auto& run = owner->*request)
                    run(at);
            });
        }
        return true;
    }

private:
    StatusNotifierItem& owner_;
};

// The com.canonical.dbusmenu object: the menu's actions as items 1..n under
// the root 0, read afresh on every request.
class StatusNotifierItem::MenuObject : public QDBusVirtualObject {
public:
    // The event filter sees actions added, removed or changed in the menu and turns each into a
    // new revision.
    MenuObject(StatusNotifierItem& owner, QMenu* menu)
        : QDBusVirtualObject(&owner), owner_(owner), menu_(menu)
    {
        menu->installEventFilter(this);
    }

    QString introspect(const QString&) const override
    {
        return QString::fromLatin1(R"xml(<interface name="com.canonical.dbusmenu">
<property name="Version" type="u" access="read"/>
<property name="TextDirection" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="IconThemePath" type="as" access="read"/>
<method name="GetLayout"><arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/></method>
<method name="GetGroupProperties"><arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="a(ia{sv})" name="properties" direction="out"/></method>
<method name="GetProperty"><arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/><arg type="v" name="value" direction="out"/></method>
<method name="Event"><arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/><arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
<method name="EventGroup"><arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/></method>
<method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
<method name="AboutToShowGroup"><arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/><arg type="ai" name="idErrors" direction="out"/></method>
<signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/></signal>
<signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
<signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
</interface>
)xml");
    }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override
    {
        // Fixed values: dbusmenu version 3, left-to-right text, normal status, no icon theme
        // paths.
        if (call.interface() == PropertiesInterface)
            return AnswerProperties(bus, call, MenuInterface,
                                    {{QStringLiteral("Version"), 3u},
                                     {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                                     {QStringLiteral("Status"), QStringLiteral("normal")},
                                     {QStringLiteral("IconThemePath"), QStringList()}});
        if (!call.interface().isEmpty() && call.interface() != MenuInterface)
            return false;
        const QVariantList args = call.arguments();
        const QString member = call.member();
        // The layout is flat: only the root 0 has children, every action as one item. With three
        // actions, GetLayout(0, -1, []) gives root 0 with children 1, 2 and 3; a depth of 0 or a
        // non-root parent gives that item alone with no children.
        if (member == QLatin1String("GetLayout")) {
            const int parent = args.value(0).toInt();
            const int depth = args.value(1).toInt();
            const QStringList names = args.value(2).toStringList();
            if (parent != 0 && !Action(parent)) {
                Fail(bus, call, QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(parent));
                return true;
            }
            Layout layout{parent, Properties(parent, names), {}};
            if (parent == 0 && depth != 0)
                for (int id = 1; id <= Count(); ++id)
                    layout.children << Layout{id, Properties(id, names), {}};
            Reply(bus, call, {revision_, QVariant::fromValue(layout)});
        } else if (member == QLatin1String("GetGroupProperties")) {
            QList<int> ids = qdbus_cast<QList<int>>(args.value(0));
            const QStringList names = args.value(1).toStringList();
            // An empty id list means every item, the root included: with three actions, ids 0, 1,
            // 2 and 3.
            if (ids.isEmpty())
                for (int id = 0; id <= Count(); ++id)
                    ids << id;
            QList<ItemProperties> out;
            // Ids that name no item are dropped from the answer rather than failing the call.
            for (int id : ids)
                if (id == 0 || Action(id))
                    out << ItemProperties{id, Properties(id, names)};
            Reply(bus, call, {QVariant::fromValue(out)});
        } else if (member == QLatin1String("GetProperty")) {
            const int id = args.value(0).toInt();
            const QString name = args.value(1).toString();
            const QVariantMap props = Properties(id, {name});
            // Fails both for an unknown id and for a property the item lacks, such as "label" on a
            // separator, which carries only "type" and "visible".
            if ((id != 0 && !Action(id)) || !props.contains(name))
                Fail(bus, call, QDBusError::InvalidArgs, name);
            else
                Reply(bus, call, {QVariant::fromValue(QDBusVariant(props.value(name)))});
        } else if (member == QLatin1String("Event")) {
            // The reply goes out before Click, which itself only schedules the action.
            Reply(bus, call);
            Click(args.value(0).toInt(), args.value(1).toString());
        } else if (member == QLatin1String("EventGroup")) {
            // Unknown ids are reported back, yet every event is still passed to Click, which
            // ignores those ids on its own.
            QList<int> unknown;
            const QList<Event> events = qdbus_cast<QList<Event>>(args.value(0));
            for (const Event& e : events)
                if (e.id != 0 && !Action(e.id))
                    unknown << e.id;
            Reply(bus, call, {QVariant::fromValue(unknown)});
            for (const Event& e : events)
                Click(e.id, e.eventId);
        } else if (member == QLatin1String("AboutToShow")) {
            const int id = args.value(0).toInt();
            Reply(bus, call, {AboutToShow(id)});
        } else if (member == QLatin1String("AboutToShowGroup")) {
            QList<int> updates;
            QList<int> unknown;
            for (int id : qdbus_cast<QList<int>>(args.value(0))) {
                if (id != 0 && !Action(id))
                    unknown << id;
                else if (AboutToShow(id))
                    updates << id;
            }
            Reply(bus, call, {QVariant::fromValue(updates), QVariant::fromValue(unknown)});
        } else {
            return false;
        }
        return true;
    }

protected:
    // Returns false so the menu still handles each event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == menu_
            && (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded
                || event->type() == QEvent::ActionRemoved))
            Changed();
        return false;
    }

private:
    // menu_ is a QPointer: once the menu is destroyed the count is 0 and only the root remains a
    // known id.
    int Count() const { return menu_ ? static_cast<int>(menu_->actions().size()) : 0; }

    // Item id n is the menu's action at index n - 1, so ids shift when actions are inserted or
    // removed, and the revision that Changed raises tells panels to fetch the layout again.
    QAction* Action(int id) const { return id >= 1 && id <= Count() ? menu_->actions().at(id - 1) : nullptr; }

    // The root gets only "children-display"; a separator gets "type" and "visible"; any other
    // action gets "label", "enabled" and "visible". An empty `names` keeps everything, otherwise
    // keys not asked for are erased, so asking a separator for ["label"] gives an empty map.
    QVariantMap Properties(int id, const QStringList& names) const
    {
        QVariantMap props;
        if (id == 0) {
            props.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        } else if (QAction* a = Action(id)) {
            if (a->isSeparator()) {
                props.insert(QStringLiteral("type"), QStringLiteral("separator"));
            } else {
                props.insert(QStringLiteral("label"), MenuLabel(a->text()));
                props.insert(QStringLiteral("enabled"), a->isEnabled());
            }
            props.insert(QStringLiteral("visible"), a->isVisible());
        }
        if (!names.isEmpty())
            for (auto it = props.begin(); it != props.end();)
                it = names.contains(it.key()) ? std::next(it) : props.erase(it);
        return props;
    }

    // The root is about to be drawn: the menu's owner may set its items now,
    // as it does before it pops the menu up itself.
    bool AboutToShow(int id)
    {
        // Only the root signals aboutToShow; handlers connected to it directly may change actions,
        // which through eventFilter raise revision_ before the comparison, and that tells the
        // panel to fetch the layout again.
        const uint before = revision_;
        if (id == 0 && menu_)
            emit menu_->aboutToShow();
        return revision_ != before;
    }

    void Click(int id, const QString& eventId)
    {
        QAction* a = Action(id);
        // Only "clicked" on a visible, enabled, non-separator action counts; hover and other
        // events are ignored.
        if (eventId != QLatin1String("clicked") || !a || a->isSeparator() || !a->isVisible()
            || !a->isEnabled())
            return;
        // After the answer has gone: a handler may open a modal dialog or end
        // the process.
        QTimer::singleShot(0, a, [a] {
            if (a->isVisible() && a->isEnabled())
                a->trigger();
        });
    }

    // Every change raises revision_, but only the first of a turn schedules a signal; that signal
    // carries the revision current when it is sent, so four changes in one turn give one
    // LayoutUpdated with the last number.
    void Changed()
    {
        ++revision_;
        if (signalPending_)
            return;
        // Several items change at once (greying four of them); one signal.
        signalPending_ = true;
        QTimer::singleShot(0, this, [this] {
            signalPending_ = false;
            QDBusMessage signal =
                QDBusMessage::createSignal(MenuPath, MenuInterface, QStringLiteral("LayoutUpdated"));
            signal << revision_ << 0;
            // Sent on the owner's private connection, where the menu object is registered.
            owner_.bus_.send(signal);
        });
    }

    StatusNotifierItem& owner_;
    QPointer<QMenu> menu_;
    // Starts at 1 and only grows; GetLayout reports it so a panel can tell whether its copy is
    // current.
    uint revision_ = 1;
    bool signalPending_ = false;
};

// The offscreen and minimal platforms never have a panel; any platform other than xcb is assumed
// to have a host, and only on xcb is the watcher asked.
bool StatusNotifierItem::HostAvailable()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    if (platform != QLatin1String("xcb"))
        return true;
    return HostRegistered();
}

bool StatusNotifierItem::HostRegistered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(WatcherService, WatcherPath, PropertiesInterface,
                                                      QStringLiteral("Get"));
    get << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Waits at most 3 s for the watcher, so a hung one cannot stall start-up for the bus's default
    // timeout.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

namespace {
// Numbers the items of the process, so each gets its own connection name and service name.
int itemCount = 0;
}

// Each item has a connection of its own, named by its number, which the destructor closes by the
// same name.
StatusNotifierItem::StatusNotifierItem(QMenu* menu)
    : connectionName_(QStringLiteral("corvane-status-notifier-%1").arg(++itemCount)),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)), menu_(menu)
{
    RegisterTypes();
    // Without a bus nothing is created or registered; item_ stays null and Emit sends nothing.
    if (!bus_.isConnected())
        return;
    item_ = new ItemObject(*this);
    if (menu)
        menuObject_ = new MenuObject(*this, menu);
    // The objects are registered before the name is taken and the watcher told, so a panel that
    // reads them right away finds them.
    bus_.registerVirtualObject(ItemPath, item_);
    if (menuObject_)
        bus_.registerVirtualObject(MenuPath, menuObject_);
    // A name of the form panels expect; the connection's own name will do
    // if it is taken.
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(itemCount);
    // When the name is taken, the connection's unique name stands in, and that is what the watcher
    // is told.
    if (!bus_.registerService(service_))
        service_ = bus_.baseService();
    // A watcher that starts (again) later forgets nothing but must be told.
    auto* watcher =
        new QDBusServiceWatcher(WatcherService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    // Fires each time the watcher's name gains an owner, so a watcher that restarts learns of the
    // item again.
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { RegisterWithWatcher(); });
    RegisterWithWatcher();
}

// item_ and menuObject_ have this item as their QObject parent and go with it; only the paths and
// the connection need undoing here.
StatusNotifierItem::~StatusNotifierItem()
{
    if (bus_.isConnected()) {
        bus_.unregisterObject(MenuPath);
        bus_.unregisterObject(ItemPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Sent without waiting for a reply, so a missing or failing watcher does not block, and the
// outcome is not looked at.
void StatusNotifierItem::RegisterWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(WatcherService, WatcherPath, WatcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    bus_.send(call);
}

// The signals carry no arguments: panels read the new value through the properties.
void StatusNotifierItem::Emit(const QString& path, const QString& interface, const QString& signal)
{
    if (bus_.isConnected())
        bus_.send(QDBusMessage::createSignal(path, interface, signal));
}

void StatusNotifierItem::SetIcon(const QIcon& icon)
{
    // Stored before the signal goes out, so the read a panel makes on NewIcon gets the new icon.
    icon_ = icon;
    Emit(ItemPath, ItemInterface, QStringLiteral("NewIcon"));
}

void StatusNotifierItem::SetToolTip(const QString& text)
{
    // Stored before NewToolTip is sent, for the same reason as the icon.
    toolTip_ = text;
    Emit(ItemPath, ItemInterface, QStringLiteral("NewToolTip"));
}
