// A ring of light on the floor round a shielded car: strongest on the circle of `ring_radius`,
// falling off over `half_width` with the power `falloff_power`; `fade` dims it (0 to 1).
uniform vec4 ring_blue;
uniform float ring_radius;
uniform float half_width;
uniform float band_opacity;
uniform float emission_strength;
uniform float falloff_power;
uniform float fade;

void surface(inout SurfaceData s) {
    float away = abs(length(v_local_position.xz) - ring_radius) / max(half_width, 0.001);
    float band = pow(clamp(1.0 - away, 0.0, 1.0), max(falloff_power, 0.01));
    s.albedo = ring_blue.rgb;
    s.emission = ring_blue.rgb * emission_strength * band;
    s.alpha = clamp(band_opacity * band * fade, 0.0, 1.0);
    s.roughness = 0.5;
    s.metallic = 0.0;
    s.unshaded = true;
}
