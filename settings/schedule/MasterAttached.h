#pragma once
// Master.dat attached to the working database as "src" for the life of the
// object, from a bound path. Throws sql::Error when Master.dat is missing
// (attaching would create an empty file) or cannot be attached.
namespace mk {

class MasterAttached {
public:
    MasterAttached();
    ~MasterAttached();
    MasterAttached(const MasterAttached&) = delete;
    MasterAttached& operator=(const MasterAttached&) = delete;
};

} // namespace mk
