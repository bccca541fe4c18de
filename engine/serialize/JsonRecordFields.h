/*
 * Turns a list of field names into code that hands each field, with its name as text, to a
 * visitor. The record macros generate a friend function whose body is one visitor call per field,
 * and both the writer and the reader in JsonRecord.h go through it with their own lambda, so the
 * two directions share names and order. The derived form first calls the base's function through a
 * Base reference, which selects the base's overload, then goes on with the same visitor. The JSON
 * key is the field's spelling: after a rename, text holding the old key leaves the field at its
 * previous value.
 */
#pragma once
// The field list of a JSON record (ENGINE_JSON_RECORD, ENGINE_JSON_RECORD_DERIVED; see
// JsonRecord.h): all a header that declares a record needs. Writing and reading one
// (Engine::ToJson, Engine::FromJson) takes JsonRecord.h, which brings the JSON library.

// ---- field list macros

#define ENGINE_JSON_DETAIL_FIELD(field) engineJsonVisitor(#field, engineJsonSelf.field);

// One macro per list length, because the preprocessor does not expand a macro again inside its own
// expansion, so a single recursive one would stop after the first field. Each step applies M to
// the first name and passes the rest to the next shorter macro: FE_3(M, a, b, c) becomes M(a)
// FE_2(M, b, c), then M(a) M(b) FE_1(M, c), then M(a) M(b) M(c). Nothing is put between the calls,
// so M has to bring its own semicolon, as ENGINE_JSON_DETAIL_FIELD does.
#define ENGINE_JSON_DETAIL_FE_1(M, a) M(a)
#define ENGINE_JSON_DETAIL_FE_2(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_1(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_3(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_2(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_4(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_3(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_5(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_4(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_6(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_5(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_7(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_6(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_8(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_7(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_9(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_8(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_10(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_9(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_11(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_10(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_12(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_11(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_13(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_12(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_14(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_13(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_15(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_14(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_16(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_15(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_17(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_16(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_18(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_17(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_19(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_18(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_20(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_19(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_21(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_20(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_22(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_21(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_23(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_22(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_24(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_23(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_25(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_24(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_26(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_25(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_27(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_26(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_28(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_27(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_29(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_28(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_30(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_29(M, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_FE_31(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_30(M, __VA_ARGS__)
// The longest list supported. A higher limit needs three changes together: a further step here,
// another numbered parameter in ENGINE_JSON_DETAIL_PICK, and the new step's name at the head of
// the list in ENGINE_JSON_DETAIL_FOR_EACH.
#define ENGINE_JSON_DETAIL_FE_32(M, a, ...) M(a) ENGINE_JSON_DETAIL_FE_31(M, __VA_ARGS__)
// Yields its 33rd argument and drops the others. The numbered parameters only take up places, so
// whatever stands in front of the candidate names shifts which of them lands on NAME.
#define ENGINE_JSON_DETAIL_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, \
                                _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, NAME, ...)           \
    NAME
// Counts the fields by position. The names follow the fields in descending order, so with three
// fields these take places 1 to 3, FE_32 down to FE_4 fill places 4 to 32, and FE_3 arrives as
// NAME; it is then called with M and the same fields. Ascending order would pick the wrong length.
// With 33 fields the last field itself would land on NAME, and no step macro would be chosen.
// __VA_OPT__ makes an empty list expand to nothing, leaving a record without fields a valid, empty
// visitor body.
#define ENGINE_JSON_DETAIL_FOR_EACH(M, ...)                                                                     \
    __VA_OPT__(ENGINE_JSON_DETAIL_PICK(                                                                         \
        __VA_ARGS__, ENGINE_JSON_DETAIL_FE_32, ENGINE_JSON_DETAIL_FE_31, ENGINE_JSON_DETAIL_FE_30,              \
        ENGINE_JSON_DETAIL_FE_29, ENGINE_JSON_DETAIL_FE_28, ENGINE_JSON_DETAIL_FE_27, ENGINE_JSON_DETAIL_FE_26, \
        ENGINE_JSON_DETAIL_FE_25, ENGINE_JSON_DETAIL_FE_24, ENGINE_JSON_DETAIL_FE_23, ENGINE_JSON_DETAIL_FE_22, \
        ENGINE_JSON_DETAIL_FE_21, ENGINE_JSON_DETAIL_FE_20, ENGINE_JSON_DETAIL_FE_19, ENGINE_JSON_DETAIL_FE_18, \
        ENGINE_JSON_DETAIL_FE_17, ENGINE_JSON_DETAIL_FE_16, ENGINE_JSON_DETAIL_FE_15, ENGINE_JSON_DETAIL_FE_14, \
        ENGINE_JSON_DETAIL_FE_13, ENGINE_JSON_DETAIL_FE_12, ENGINE_JSON_DETAIL_FE_11, ENGINE_JSON_DETAIL_FE_10, \
        ENGINE_JSON_DETAIL_FE_9, ENGINE_JSON_DETAIL_FE_8, ENGINE_JSON_DETAIL_FE_7, ENGINE_JSON_DETAIL_FE_6,     \
        ENGINE_JSON_DETAIL_FE_5, ENGINE_JSON_DETAIL_FE_4, ENGINE_JSON_DETAIL_FE_3, ENGINE_JSON_DETAIL_FE_2,     \
        ENGINE_JSON_DETAIL_FE_1)(M, __VA_ARGS__))

// Declares the serialized fields of a record, in member order (up to 32). Place it inside the
// record's body; it adds hidden friend functions only, so access sections do not matter. (The
// name function is maybe_unused: a record in an anonymous namespace that no message names would
// make clang warn.)
#define ENGINE_JSON_RECORD(Type, ...)                                                                \
    template <class EngineJsonVisitor>                                                               \
    friend void EngineJsonVisitFields(Type& engineJsonSelf, EngineJsonVisitor&& engineJsonVisitor) { \
        (void)engineJsonSelf;                                                                        \
        (void)engineJsonVisitor;                                                                     \
        ENGINE_JSON_DETAIL_FOR_EACH(ENGINE_JSON_DETAIL_FIELD, __VA_ARGS__)                           \
    }                                                                                                \
    [[maybe_unused]] friend constexpr const char* EngineJsonRecordName(const Type*) noexcept { return #Type; }

// As ENGINE_JSON_RECORD for a record that extends another record: the base's fields come first.
#define ENGINE_JSON_RECORD_DERIVED(Type, Base, ...)                                                  \
    template <class EngineJsonVisitor>                                                               \
    friend void EngineJsonVisitFields(Type& engineJsonSelf, EngineJsonVisitor&& engineJsonVisitor) { \
        EngineJsonVisitFields(static_cast<Base&>(engineJsonSelf), engineJsonVisitor);                \
        ENGINE_JSON_DETAIL_FOR_EACH(ENGINE_JSON_DETAIL_FIELD, __VA_ARGS__)                           \
    }                                                                                                \
    [[maybe_unused]] friend constexpr const char* EngineJsonRecordName(const Type*) noexcept { return #Type; }
