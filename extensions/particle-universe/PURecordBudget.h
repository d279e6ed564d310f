#pragma once

namespace talvik2d {

// What a whole system may still put in its pools; shared by the system, its techniques and their copies, and
// given back by each when its records go.
struct PURecordBudget {
    unsigned long long records = 0;
    unsigned long long techniqueCopies = 0;
    bool cutLogged = false;
};

// While the outermost scope lives on the thread, every system made shares one budget: the systems of one
// loaded file hold together no more than one system may (a file naming one heavy script many times).
class PURecordBudgetScope {
public:
    PURecordBudgetScope();
    ~PURecordBudgetScope();
    PURecordBudgetScope(const PURecordBudgetScope&) = delete;
    PURecordBudgetScope& operator=(const PURecordBudgetScope&) = delete;

private:
    bool _outermost = false;
};

} // namespace talvik2d
