// A planet seen from afar: blue oceans, green-brown land bands and white cloud swirls, lit by
// itself so it reads against the black sky.
void surface(inout SurfaceData s) {
    vec3 n = normalize(v_local_position);
    float land = sin(n.x * 7.0 + sin(n.y * 5.0) * 2.0) * cos(n.z * 6.0 + n.y * 3.0);
    float cloud = smoothstep(0.55, 0.9, sin(n.x * 11.0 + n.z * 9.0) * sin(n.y * 13.0 - n.x * 4.0));
    vec3 ocean = vec3(0.05, 0.18, 0.45);
    vec3 ground = vec3(0.22, 0.35, 0.16);
    vec3 c = mix(ocean, ground, step(0.35, land));
    c = mix(c, vec3(0.9), cloud * 0.8);
    s.albedo = c;
    s.emission = c * 0.6;
    s.roughness = 0.6;
    s.metallic = 0.0;
}
