// Edition texts by the product type that the system reports.
#include "common/system_description.h"

// Looks a product type up in a fixed table and returns its edition text. The texts are static, so
// the pointer stays valid for the whole run and must not be freed; DescreverNT appends the text
// after the product name.
const char *TextoEdicaoProduto(uint32_t tipo) {
    static const struct {
        uint32_t tipo;
        const char *texto;
    } edicoes[] = {
        {1, "Ultimate Edition"},
        {2, "Home Basic Edition"},
        {3, "Home Premium Edition"},
        {4, "Enterprise Edition"},
        {6, "Business Edition"},
        {7, "Standard Edition"},
        {8, "Datacenter Edition"},
        {9, "Small Business Server"},
        {10, "Enterprise Edition"},
        {11, "Starter Edition"},
        {12, "Datacenter Edition (core installation)"},
        {13, "Standard Edition (core installation)"},
        {14, "Enterprise Edition (core installation)"},
        {15, "Enterprise Edition for Itanium-based Systems"},
        {17, "Web Server Edition"},
        {18, "Cluster Server Edition"},
        {25, "Small Business Server Premium Edition"},
    };
    for (const auto &e : edicoes)
        if (e.tipo == tipo) return e.texto;
    // Types absent from the table, such as 5 or 16, end here, and the caller must test for null.
    return nullptr;
}
