// The namespace table of the binding: the program-wide table, each proxy's own copy, and the
// declarations written on every request envelope.
#include "MessageCapture.h"
#include "XmlCanon.h"
#include "soapAccountServiceBindingProxy.h"
#include "soapExternalUploader63ServiceBindingProxy.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Holds copies as strings, so that rows compare by content and not by pointer.
struct Row {
    std::string prefix;
    std::string written;
    std::string accepted; // pattern also accepted on input, empty for none
};

// The order is part of what is checked, because the run time expects the two SOAP rows, xsi and
// xsd at the front. The * in an accepted pattern covers the varying part of a name, such as the
// 2003/05 in the SOAP 1.2 envelope namespace.
const std::vector<Row> kExpectedTable = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope"},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance"},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema"},
    {"c14n", "http://www.w3.org/2001/10/xml-exc-c14n#", ""},
    {"wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd", ""},
    {"xenc", "http://www.w3.org/2001/04/xmlenc#", ""},
    {"wsc", "http://schemas.xmlsoap.org/ws/2005/02/sc", ""},
    {"ds", "http://www.w3.org/2000/09/xmldsig#", ""},
    {"wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd",
     "http://docs.oasis-open.org/wss/oasis-wss-wssecurity-secext-1.1.xsd"},
    {"ns1", "http://zeredira.havelmoor.example/Tollmere/ws", ""},
    {"ns2", "http://zeredira.havelmoor.example/Tollmere/Account/ws", ""},
    {"ns3", "http://zeredira.havelmoor.example/Tollmere/External/Uploader63/ws", ""},
};

// Walks the table up to the row whose id is null; a table without that end row would be read past
// its end. Null ns and in fields become empty strings, as a std::string cannot be built from a
// null pointer.
std::vector<Row> rowsOf(const struct Namespace* table) {
    std::vector<Row> rows;
    for (const struct Namespace* n = table; n->id; ++n)
        rows.push_back({n->id, n->ns ? n->ns : "", n->in ? n->in : ""});
    return rows;
}

void expectTable(const struct Namespace* table) {
    const std::vector<Row> rows = rowsOf(table);
    // Stops this function when the sizes differ, so the loop cannot index past the shorter list.
    ASSERT_EQ(rows.size(), kExpectedTable.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].prefix, kExpectedTable[i].prefix) << "row " << i;
        EXPECT_EQ(rows[i].written, kExpectedTable[i].written) << rows[i].prefix;
        EXPECT_EQ(rows[i].accepted, kExpectedTable[i].accepted) << rows[i].prefix;
    }
    // The end row follows the last counted one: with rows 0 to 12 it is table[13]. The loop in
    // rowsOf() tested its id alone, so the other fields are checked here.
    const struct Namespace& end = table[rows.size()];
    EXPECT_EQ(end.ns, nullptr);
    EXPECT_EQ(end.in, nullptr);
    EXPECT_EQ(end.out, nullptr);
}

TEST(NamespaceTable, programWideTableHasTheThirteenRowsInOrder) {
    expectTable(namespaces);
}

TEST(NamespaceTable, eachProxyInstallsItsOwnCopyOfTheSameRows) {
    AccountServiceBindingProxy account;
    ExternalUploader63ServiceBindingProxy uploader;
    expectTable(account.namespaces);
    expectTable(uploader.namespaces);
    // The rows are equal, so the addresses are compared to show that the proxy does not point at
    // the shared table.
    EXPECT_NE(account.namespaces, namespaces);
}

TEST(NamespaceTable, requestEnvelopeDeclaresEveryPrefixInTableOrder) {
    ExternalUploader63ServiceBindingProxy uploader;
    // Declared after the proxy and so destroyed before it, while the context it restores still
    // exists.
    soaptest::RequestCapture out(&uploader);
    ns3__GetUserInfoRequest request;
    ASSERT_EQ(uploader.getUserInfo(&request, nullptr), SOAP_OK);
    // One line per row, the prefix, an equals sign and the written name, in table order. Comparing
    // a single string catches a missing, an extra and a misplaced declaration alike.
    std::string expected;
    for (const Row& row : kExpectedTable)
        expected += row.prefix + '=' + row.written + '\n';
    EXPECT_EQ(soaptest::rootNamespaceDeclarations(out.body()), expected);
}

} // namespace
