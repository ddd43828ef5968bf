/*
 * Answers the questions assistive tools ask about a TabStrip. Qt offers an object to the installed
 * factory, which wraps a strip in a list object; the list makes a tab object when a place is first
 * asked for and keeps its id under that place. Tab objects store no caption or state but put each
 * question to the strip, so their answers follow later changes of the tabs.
 */
#include "ui/tab_strip_accessible.h"

#include "ui/tab_strip.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <map>

namespace zh {

namespace {

// One tab, known by its place: it describes whatever tab stands there now.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(TabStrip* strip, int index) : strip_(strip), index_(index) {}

    // With three tabs, place 2 is valid; once a tab is removed it is not, and once one is added it
    // is again.
    bool isValid() const override { return strip_ && index_ < strip_->count(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(strip_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name) {
            QString caption = strip_->tabText(index_);
            return caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = strip_->tabRect(index_);
        return {strip_->mapToGlobal(tab.topLeft()), tab.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        if (!isValid() || !strip_->isVisible()) {
            state.invisible = true;
            return state;
        }
        state.selected = strip_->currentIndex() == index_;
        // The strip holds the keyboard focus, not its tabs, so the chosen tab reports it on the
        // strip's behalf.
        state.focused = state.selected && strip_->hasFocus();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action base lies at another address than the first base, and the
        // caller turns the bare pointer straight back into an action interface.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            strip_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TabStrip> strip_;
    int index_;
};

class TabStripAccessible : public QAccessibleWidget {
public:
    explicit TabStripAccessible(TabStrip* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}

    ~TabStripAccessible() override
    {
        // Registering handed the tab objects to Qt's cache, which would keep them after the list
        // is gone.
        for (const auto& [index, id] : tabs_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return strip()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        // The range is checked before the lookup because entries outlast removed tabs: with places
        // 0 to 2 known and two tabs left, child(2) is null, and its old object serves again when a
        // third tab comes.
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto known = tabs_.find(index); known != tabs_.end())
            return QAccessible::accessibleInterface(known->second);
        auto* tab = new TabAccessible(strip(), index);
        tabs_[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [index, id] : tabs_)
            if (QAccessible::accessibleInterface(id) == child)
                return index < childCount() ? index : -1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        return child(strip()->tabAt(strip()->mapFromGlobal(QPoint(x, y))));
    }

    QAccessibleInterface* focusChild() const override
    {
        // With no tab the current index is -1, which child() answers with null.
        return strip()->hasFocus() ? child(strip()->currentIndex()) : nullptr;
    }

private:
    TabStrip* strip() const { return static_cast<TabStrip*>(object()); }

    // Mutable because child() is const and fills the map on demand.
    mutable std::map<int, QAccessible::Id> tabs_;
};

// Null tells Qt to go on looking, so other widgets keep their usual description.
QAccessibleInterface* DescribeTabStrip(const QString& className, QObject* object)
{
    if (className == QLatin1String(TabStrip::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new TabStripAccessible(static_cast<TabStrip*>(object));
    return nullptr;
}

}  // namespace

void InstallTabStripAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(DescribeTabStrip);
        return true;
    }();
    (void)installed;
}

}  // namespace zh
