#include "model.h"

#include "engine.h"
#include "text/cp932.h"

#include <cstdio>
#include <string>

void Qvc_Model::reset(int32_t index) {
    name[0] = '\0';
    ownIndex = index;
}

void Qvc_Model::setName(const char* text) {
    if (text) {
        copyText(name, text, 31);
        return;
    }
    static const std::string format = qvtext::sj("インスタンスグループ %d");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format.c_str(), ownIndex);
    copyText(name, buffer, 31);
}

ModelTable& modelTable() {
    static ModelTable table(kModelTableStep);
    return table;
}

bool initModelTable(uint16_t n) {
    freeModelTable();
    return modelTable().allocate(n);
}

void freeModelTable() {
    ModelTable& table = modelTable();
    for (uint16_t m = 0; m < table.capacity(); ++m) {
        delete[] table.column<kModelUserList>(m);
        table.column<kModelUserList>(m) = nullptr;
    }
    table.free();
}

int32_t createModel() {
    const int32_t n = modelTable().create(kModelTableStep);
    if (n < 0)
        return -1;
    Qvc_Model* model = modelTable().at(n);
    model->ownIndex = n;
    model->setName(nullptr);
    return n;
}
