#pragma once

#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

// What the localized controls share: a text lookup hook and a list of live instances per class,
// the hint identifier, and the hint with its show flag. Control is the concrete class.
using LocalizedLookup = std::function<void(const QString& identifier, QString& text)>;

template <class Control> class LocalizedFamily {
public:
    // The class's text lookup: leaves the text unchanged when the identifier is unknown. Unset
    // until start-up binds it; while unset a refresh changes nothing.
    static inline LocalizedLookup LocalizedGetText;

    // The live instances of the class, in creation order.
    static const std::vector<Control*>& liveInstances() { return instances(); }

    QString ToolTipTextIdentifier;

    // The hint shows as the tool tip while showHint() is set (menu items always show theirs).
    void setHint(const QString& hint) {
        hint_ = hint;
        applyToolTip();
    }
    QString hint() const { return hint_; }
    void setShowHint(bool show) {
        showHint_ = show;
        applyToolTip();
    }
    bool showHint() const { return showHint_; }

    LocalizedFamily(const LocalizedFamily&) = delete;
    LocalizedFamily& operator=(const LocalizedFamily&) = delete;

protected:
    LocalizedFamily() = default;
    ~LocalizedFamily() {
        auto& list = instances();
        if (auto found = std::find(list.begin(), list.end(), self_); found != list.end())
            list.erase(found);
    }

    // Called by the concrete constructor, once the control exists.
    void enlist(Control* self) {
        self_ = self;
        instances().push_back(self);
    }

    static QString lookup(const QString& identifier) {
        QString text;
        LocalizedGetText(identifier, text);
        return text;
    }

    // A looked-up hint replaces the hint only when it is not empty.
    void refreshHint() {
        const QString looked = lookup(ToolTipTextIdentifier);
        if (looked.isEmpty())
            return;
        if constexpr (std::is_base_of_v<QWidget, Control>)
            showHint_ = true;
        setHint(looked);
    }

private:
    // Never destroyed: controls may outlive static destruction order.
    static std::vector<Control*>& instances() {
        static auto* list = new std::vector<Control*>;
        return *list;
    }

    void applyToolTip() {
        if constexpr (std::is_base_of_v<QWidget, Control>)
            self_->setToolTip(showHint_ ? hint_ : QString());
        else {
            self_->setToolTip(hint_);
            self_->setStatusTip(hint_);
        }
    }

    Control* self_ = nullptr;
    QString hint_;
    bool showHint_ = false;
};

// Controls with a caption: TextIdentifier gives the caption, ToolTipTextIdentifier the hint.
template <class Control> class LocalizedCaption : public LocalizedFamily<Control> {
public:
    QString TextIdentifier;

    // Caption := the looked-up text (empty for an empty or unknown identifier); hint := the
    // looked-up hint when that is not empty. Nothing happens while the hook is unset.
    void updateCaption() {
        if (!this->LocalizedGetText)
            return;
        static_cast<Control*>(this)->applyCaption(this->lookup(TextIdentifier));
        this->refreshHint();
    }

    static void updateCaptions() {
        const auto& list = LocalizedFamily<Control>::liveInstances();
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i]->updateCaption();
    }
};

// Controls with a hint only.
template <class Control> class LocalizedHint : public LocalizedFamily<Control> {
public:
    void updateHint() {
        if (this->LocalizedGetText)
            this->refreshHint();
    }

    static void updateHints() {
        const auto& list = LocalizedFamily<Control>::liveInstances();
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i]->updateHint();
    }
};
