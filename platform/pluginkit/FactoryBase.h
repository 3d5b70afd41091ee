#pragma once

#include "platform/pluginkit/PluginCore.h"

#include <memory>
#include <string>
#include <vector>

namespace pluginkit {

// What the browser learns about a plug-in library before it makes any object.
struct PluginConfig {
    std::string name;
    std::string description;
    // The MIME types the library handles, and the browser's MIME description of them.
    std::vector<std::string> mimeTypes;
    std::string mimeDescription;
};

// The library's one factory: it makes a plug-in object per page element and brackets all use of
// the library with a global initialisation and deinitialisation. Main thread only.
class FactoryBase {
public:
    explicit FactoryBase(PluginConfig config) : config_(std::move(config)) {}
    virtual ~FactoryBase() = default;
    FactoryBase(const FactoryBase&) = delete;
    FactoryBase& operator=(const FactoryBase&) = delete;

    virtual std::shared_ptr<PluginCore> createPlugin(const std::string& mimeType) = 0;
    // Before the first plug-in object of a loaded library, and after the last use of it.
    virtual void globalPluginInitialize() {}
    virtual void globalPluginDeinitialize() {}

    virtual std::string getPluginName() const { return config_.name; }
    // The description for a MIME type of the library, "Unknown Description" for any other.
    virtual std::string getPluginDescription(const std::string& mimeType) const;
    virtual std::string getMimeDescription() const { return config_.mimeDescription; }

private:
    const PluginConfig config_;
};

// Defined by each plug-in library: its one factory, made on the first call.
std::shared_ptr<FactoryBase> getFactoryInstance();

} // namespace pluginkit
