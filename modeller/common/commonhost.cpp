#include "commonhost.h"

QWidget* mainWindowWidget() {
    CommonHost* host = commonHost();
    return host ? host->hostWidget() : nullptr;
}
