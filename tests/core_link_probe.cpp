// Linked with the core library alone, so that its shared libraries are the core's.
#include "survey/SurveyStore.h"

int main() {
    orvex::SurveyStore store;
    store.AddLine(1);
    return store.lineCount() == 1 ? 0 : 1;
}
