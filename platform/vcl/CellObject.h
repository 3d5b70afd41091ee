#pragma once

#include <QMetaType>
#include <memory>
#include <typeinfo>

namespace vcl {

// An object a grid cell (or row) owns, of any type; freed when the cell lets it go.
// Read back with the exact type it was stored as.
class CellObject {
public:
    CellObject() = default;

    template <class T> static CellObject make(std::unique_ptr<T> object) {
        CellObject holder;
        holder.type_ = &typeid(T);
        holder.object_ = std::shared_ptr<T>(std::move(object));
        return holder;
    }

    template <class T> T* as() const {
        return type_ && *type_ == typeid(T) ? static_cast<T*>(object_.get()) : nullptr;
    }

    bool empty() const { return !object_; }

private:
    std::shared_ptr<void> object_;
    const std::type_info* type_ = nullptr;
};

} // namespace vcl

Q_DECLARE_METATYPE(vcl::CellObject)
