#include "Plugin/windows/PageOrigin.h"

#include <gtest/gtest.h>

using plugin::com::originOfAddress;

// The Windows library takes the page's origin from its address; a browser reads a backslash in an
// http(s) address as a slash, so what stands before one is never user information, and gives a
// blob: page (a document a page made itself) the origin of the address inside it.
TEST(PageOrigin, ReadsTheAddressAsABrowserDoes) {
    struct Case {
        const char* address;
        const char* origin;
    } cases[] = {
        {"https://service.havelmoor.example/upload/index.html", "https://service.havelmoor.example"},
        {"HTTPS://Service.Havelmoor.Example/", "https://service.havelmoor.example"},
        {"https://visitor@service.havelmoor.example/", "https://service.havelmoor.example"},
        {"https://a@b@service.havelmoor.example/", "https://service.havelmoor.example"},
        {"https://service.havelmoor.example@evil.example/", "https://evil.example"},
        {"https://evil.example\\@service.havelmoor.example/", "https://evil.example"},
        {"https://evil.example\\\\@service.havelmoor.example/", "https://evil.example"},
        {"https://evil.example\\x@service.havelmoor.example/", "https://evil.example"},
        {"https://evil.example:443\\@service.havelmoor.example/", "https://evil.example"},
        {"https://evil.example?@service.havelmoor.example/", "https://evil.example"},
        {"https://evil.example#@service.havelmoor.example/", "https://evil.example"},
        {"https:\\\\evil.example\\@service.havelmoor.example/", "https://evil.example"},
        {"https:/\\evil.example/", "https://evil.example"},
        {"https:evil.example/", "https://evil.example"},
        {"https:///evil.example/", "https://evil.example"},
        {"https://ev\til.exa\nmple\r/", "https://evil.example"},
        {" \x01https://evil.example/ \x1f", "https://evil.example"},
        {"http://evil.example\\@service.havelmoor.example:80/", "http://evil.example"},
        {"https://service.havelmoor.example:443/", "https://service.havelmoor.example"},
        {"https://service.havelmoor.example:0443/", "https://service.havelmoor.example"},
        {"https://service.havelmoor.example:/", "https://service.havelmoor.example"},
        {"http://service.havelmoor.example:443/", "http://service.havelmoor.example:443"},
        {"http://127.0.0.1:08080/", "http://127.0.0.1:8080"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
        {"http://[::1]/", "http://[::1]"},
        {"https://service.havelmoor.example:65536/", ""},
        {"https://service.havelmoor.example:44x/", ""},
        {"https://@/", ""},
        {"https://\\service.havelmoor.example@/", ""},
        {"https:", ""},
        {"service.havelmoor.example/", ""},
        {"file://service.havelmoor.example/", ""},
        {"javascript:alert(1)//https://service.havelmoor.example/", ""},
        {"", ""},
        // A blob: page has the origin of the address right after its scheme, as a browser
        // writes that address; a blob: of anything else has no origin.
        {"blob:https://service.havelmoor.example/0d3c5e8a-6f1b-4b7e-9a55-2f8d1c0e4b6a",
         "https://service.havelmoor.example"},
        {"BLOB:HTTPS://Service.Havelmoor.Example:443/0d3c5e8a", "https://service.havelmoor.example"},
        {"blob:ht\ttps://service.havelmoor.example/0d3c5e8a", "https://service.havelmoor.example"},
        {"blob:http://127.0.0.1:08080/0d3c5e8a", "http://127.0.0.1:8080"},
        {"blob:https://evil.example/0d3c5e8a", "https://evil.example"},
        {"blob:https://service.havelmoor.example@evil.example/x", "https://evil.example"},
        {"blob:https://evil.example\\@service.havelmoor.example/x", "https://evil.example"},
        {"blob:https://evil.example#@service.havelmoor.example/x", "https://evil.example"},
        {"blob:blob:https://service.havelmoor.example/0d3c5e8a", ""},
        {"blob:BLOB:https://service.havelmoor.example/0d3c5e8a", ""},
        {"blob://service.havelmoor.example/0d3c5e8a", ""},
        {"blob:file://service.havelmoor.example/0d3c5e8a", ""},
        {"blob:javascript:https://service.havelmoor.example/", ""},
        {"blob:\x01https://service.havelmoor.example/0d3c5e8a", ""},
        {"blob: https://service.havelmoor.example/0d3c5e8a", ""},
        {"blob:https://service.havelmoor.example:65536/0d3c5e8a", ""},
        {"blob:https://@/", ""},
        {"blob:", ""},
        {"blo:https://service.havelmoor.example/0d3c5e8a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(originOfAddress(c.address), c.origin);
    }
}
