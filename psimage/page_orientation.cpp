#include "psimage/page_orientation.h"

#include "filter/result_codes.h"
#include "psimage/evaluator_steps.h"
#include "psimage/operators.h"

namespace {

int8_t signOf(const PsNumber& n) { return n.numerator > 0 ? 1 : n.numerator < 0 ? -1 : 0; }

// A matrix value's linear part as signs; false for one that is not six numbers, or whose part is
// neither axis-aligned nor a quarter turn.
bool signsOf(const Evaluator* e, const Value& matrix, int8_t out[4]) {
    if (matrix.kind != ValueKind::Array || matrix.ref.b != 6 || isPoisoned(e, matrix)) return false;
    for (uint32_t i = 0; i < 4; ++i) {
        const Value& v = *poolAt(e, matrix.ref.a + i);
        if (v.kind != ValueKind::Number) return false;
        out[i] = signOf(v.number);
    }
    const bool aligned = out[1] == 0 && out[2] == 0 && out[0] != 0 && out[3] != 0;
    const bool turned = out[0] == 0 && out[3] == 0 && out[1] != 0 && out[2] != 0;
    return aligned || turned;
}

// CTM' = M x CTM, as PostScript's concat makes it.
void premultiply(PageAxes* axes, const int8_t m[4]) {
    const int8_t* c = axes->m;
    const int8_t r[4] = {int8_t(m[0] * c[0] + m[1] * c[2]), int8_t(m[0] * c[1] + m[1] * c[3]),
                         int8_t(m[2] * c[0] + m[3] * c[2]), int8_t(m[2] * c[1] + m[3] * c[3])};
    for (int i = 0; i < 4; ++i) axes->m[i] = r[i];
}

}  // namespace

namespace {

// `sx sy matrix scale` and `angle matrix rotate` fill a matrix and leave the page alone.
bool matrixForm(Evaluator* e, uint32_t operands) {
    if (e->depth == 0 || e->stack[e->depth - 1].kind != ValueKind::Array) return false;
    for (uint32_t i = 0; i <= operands; ++i) pop(e);
    push(e, unknownValue());
    return true;
}

}  // namespace

int32_t opScale(Evaluator* e) {
    if (matrixForm(e, 2)) return kGoOn;
    const Value sy = pop(e);
    const Value sx = pop(e);
    if (sy.kind == ValueKind::Number && sx.kind == ValueKind::Number && signOf(sx.number) != 0 &&
        signOf(sy.number) != 0) {
        const int8_t m[4] = {signOf(sx.number), 0, 0, signOf(sy.number)};
        premultiply(&e->axes, m);
    } else {
        e->axes.known = false;
    }
    return kGoOn;
}

int32_t opRotate(Evaluator* e) {
    if (matrixForm(e, 1)) return kGoOn;
    const Value angle = pop(e);
    int64_t degrees = 0;
    if (angle.kind != ValueKind::Number || !exactInteger(angle.number, &degrees) || degrees % 90 != 0) {
        e->axes.known = false;
        return kGoOn;
    }
    const int64_t quarter = ((degrees / 90) % 4 + 4) % 4;
    const int8_t turns[4][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
    premultiply(&e->axes, turns[quarter]);
    return kGoOn;
}

int32_t opConcat(Evaluator* e) {
    int8_t m[4];
    if (signsOf(e, pop(e), m)) {
        premultiply(&e->axes, m);
    } else {
        e->axes.known = false;
    }
    return kGoOn;
}

int32_t opSetMatrix(Evaluator* e) {
    pop(e);
    e->axes.known = false;
    return kGoOn;
}

Value imageMatrixOperand(const Evaluator* e, uint8_t op) {
    if (e->depth == 0) return unknownValue();
    const Value& top = e->stack[e->depth - 1];
    if (op != OpColorImage && top.kind == ValueKind::Dictionary) {
        const Value* matrix = dictionaryGet(e, top, "ImageMatrix");
        return matrix != nullptr ? *matrix : unknownValue();
    }
    uint32_t below = 2;  // image and imagemask: w h b|polarity m source
    if (op == OpColorImage) {
        if (e->depth < 2) return unknownValue();
        const Value& count = e->stack[e->depth - 1];
        const Value& multiple = e->stack[e->depth - 2];
        int64_t n = 0;
        if (count.kind != ValueKind::Number || !exactInteger(count.number, &n) || n < 1 || n > 4 ||
            multiple.kind != ValueKind::Boolean)
            return unknownValue();
        below = 3 + uint32_t(multiple.boolean ? n : 1);
    }
    return below <= e->depth ? e->stack[e->depth - below] : unknownValue();
}

bool rowsComeBottomFirst(const Evaluator* e, const Value& imageMatrix) {
    int8_t image[4];
    if (!e->axes.known || !signsOf(e, imageMatrix, image) || image[3] == 0) return false;
    // One image row further moves user space by 1/d along y; the page's y (up) moves by that times the
    // transformation's d. A quarter turn anywhere (c != 0) leaves the picture turned, as stored.
    if (e->axes.m[2] != 0) return false;
    return image[3] * e->axes.m[3] > 0;
}
