#pragma once

namespace vesk
{
// Common root of list items and copyable timeline objects.
class Object
{
public:
    virtual ~Object() = default;
};
} // namespace vesk
