// Value noise shared by the ground shaders (included, never a material of its own): a hash of
// a lattice cell in [0, 1) and its smooth interpolation between the corners of the cell.
float cell_hash(vec2 p) {
    p = fract(p * vec2(0.3183099, 0.3678794) + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * (p.x + p.y));
}

float cell_hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

float value_noise(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(cell_hash(i), cell_hash(i + vec2(1, 0)), f.x),
               mix(cell_hash(i + vec2(0, 1)), cell_hash(i + vec2(1, 1)), f.x), f.y);
}

float value_noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(cell_hash(i), cell_hash(i + vec3(1, 0, 0)), f.x),
                   mix(cell_hash(i + vec3(0, 1, 0)), cell_hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(cell_hash(i + vec3(0, 0, 1)), cell_hash(i + vec3(1, 0, 1)), f.x),
                   mix(cell_hash(i + vec3(0, 1, 1)), cell_hash(i + vec3(1, 1, 1)), f.x), f.y),
               f.z);
}
