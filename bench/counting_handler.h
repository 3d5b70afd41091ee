#pragma once

#include <cstddef>
#include <xercesc/sax2/DefaultHandler.hpp>

// The baseline of the HVX benchmarks: a SAX handler that only counts the parser's events.
class CountingHandler : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh*, const XMLCh*, const XMLCh*, const xercesc::Attributes&) override {
        ++elements;
    }
    void characters(const XMLCh*, XMLSize_t length) override { characterCount += length; }
    std::size_t elements = 0;
    std::size_t characterCount = 0;
};
